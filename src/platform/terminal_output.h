// What goes to the terminal: the bytes that bring it from what it shows to a
// new frame, and the bytes that set it up and give it back. Pure: the state
// is a plain struct and the result a string, so tests and measurements count
// the bytes without a terminal.
//
// Only cells whose look changed are sent: a glyph, and the colours of it
// that show (a blank has no foreground to see, a full block no background).
// Colours go out as 24-bit SGR, or as the nearest entry of the 256-colour
// table where the terminal has no 24-bit colour.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/platform.h"

enum class ColourDepth { kTrueColour, kPalette256 };

// How a cell looks: its glyph and the colours as the terminal is told them
// (a 24-bit RGB value or a 256-colour index; -1 where it is not known).
struct CellLook {
  char32_t glyph = 0;  // 0: not known
  int32_t foreground = -1;
  int32_t background = -1;
  int8_t blink = -1;
};

struct TerminalScreen {
  ColourDepth depth = ColourDepth::kTrueColour;
  bool setsCursorShape = true;  // DECSCUSR is understood (not on the Linux console)
  int rows = 25;                // the terminal's size
  int columns = 80;
  // false: nothing on the terminal is known; the next frame clears it and
  // draws everything.
  bool drawn = false;
  bool noticeShown = false;     // the terminal is too small and says so
  std::array<CellLook, kScreenRows * kScreenColumns> cells{};
  CellLook pen;                 // the SGR colours in force
  int cursorRow = 0;            // where the terminal's cursor stands; 0: not known
  int cursorColumn = 0;
  int cursorShown = -1;         // -1: not known
};

// The smallest terminal the program runs in: row 25 is drawn where there is one.
inline constexpr int kSmallestRows = 24;

// A new terminal size; the next frame redraws everything.
void ResizeTerminalScreen(TerminalScreen& screen, int rows, int columns);
// The terminal may have been changed behind our back (after a stop): the
// next frame redraws everything.
void ForgetTerminalScreen(TerminalScreen& screen);

// The bytes that bring the terminal to the frame.
std::string RenderFrame(TerminalScreen& screen, const Frame& frame);

// Set-up while the program runs: bracketed paste on, the cursor an
// underline and hidden until a frame shows it.
std::string TerminalStartBytes(const TerminalScreen& screen);
// What gives the terminal back: attributes reset, bracketed paste off, the
// user's cursor shape, the cursor shown.
std::string TerminalResetBytes(bool setsCursorShape);

// The nearest entry of the 256-colour table (16-255: the colour cube and the
// grey ramp, whose colours do not depend on the user's theme).
int NearestPaletteIndex(Rgb colour);
