// A terminal emulator (libvterm) that reads back what bytes meant for a real
// terminal put on its screen, so the renderer's output is checked by what a
// terminal shows, not by the exact bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

struct VTerm;
struct VTermScreen;

class EmulatedTerminal {
 public:
  EmulatedTerminal(int rows, int columns);
  ~EmulatedTerminal();
  EmulatedTerminal(const EmulatedTerminal&) = delete;
  EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

  void Feed(std::string_view bytes);
  // Answer OSC 4 palette queries, as xterm does (libvterm itself does not).
  bool answersPaletteQueries = false;
  // Answer only palette queries of one entry (a query of several goes
  // unanswered), as some terminals do.
  bool answersOnlySinglePaletteQueries = false;
  // Answer for entries 0-15 only, as a terminal of 16 colours does (the
  // 256-colour table's entries go unanswered).
  bool answersOnlyThe16 = false;
  // Answer the keyboard protocol's query (CSI ? u) with the flags in force,
  // and keep its stack of modes (CSI > flags u pushes, CSI < n u pops).
  bool answersKeyboardQuery = false;
  std::vector<int> keyboardModes;
  int KeyboardFlags() const { return keyboardModes.empty() ? 0 : keyboardModes.back(); }
  // Draw bold in the bright colours, as BBS terminals and the Linux console do.
  void SetBoldIsBright(bool bright);
  // Palette entries set by OSC 4 since the last OSC 104 (or the start).
  int paletteEntriesChanged = 0;
  int paletteResets = 0;
  // A palette entry's colour now, as a 24-bit value.
  int32_t PaletteEntry(int entry) const;
  // What the terminal answers to what it was fed (reports, queries).
  std::string TakeReplies();
  void Resize(int rows, int columns);

  // Row and column count from 1.
  char32_t GlyphAt(int row, int column) const;
  // A colour as a 24-bit value (indexed colours as the xterm table has them),
  // or -1 for the terminal's default colour.
  int32_t ForegroundAt(int row, int column) const;
  int32_t BackgroundAt(int row, int column) const;
  // The 256-colour index of a colour set by index, else -1.
  int ForegroundIndexAt(int row, int column) const;
  int BackgroundIndexAt(int row, int column) const;
  bool BlinkAt(int row, int column) const;
  // Columns first..last of a row as UTF-8.
  std::string RowText(int row, int first, int last) const;

  int CursorRow() const;
  int CursorColumn() const;
  bool cursorVisible = true;
  int cursorShape = 0;

 private:
  friend int OnOsc(const char* command, size_t length, void* user);
  int32_t Shown(int row, int column, bool foreground) const;
  friend int OnCsi(const char* leader, const long args[], int count, const char* intermediates, char command,
                   void* user);
  void Osc(std::string_view command);
  void KeyboardProtocol(char leader, long argument);

  VTerm* vterm_;
  VTermScreen* screen_;
  std::string replies_;
  std::string heldBack_;  // the start of a string still arriving
  uint32_t defaultPalette_[256] = {};
  // Entries 16-255 as set (libvterm keeps only 0-15 settable).
  int32_t table_[256] = {};
};

int32_t PackedRgb(Rgb colour);
