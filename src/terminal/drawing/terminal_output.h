// What goes to the terminal: the bytes that bring it from what it shows to a
// new frame, and the bytes that set it up and give it back. Pure: the state
// is a plain struct and the result a string, so tests and measurements count
// the bytes without a terminal.
//
// Only cells whose look changed are sent: a glyph, and the colours of it
// that show (a blank has no foreground to see). How they are sent depends
// on what the terminal understands (TerminalFeatures): 24-bit, 256 or 16
// colours, or the 16 indexed colours with the terminal's own palette set
// to the program's colours; UTF-8 or code page 437 bytes; runs repeated
// with REP; rows shifted with insert/delete character.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/platform.h"

enum class ColourDepth {
  kTrueColour,  // SGR 38;2;r;g;b
  kPalette256,  // the nearest of the fixed 256-colour table (16-255)
  kAnsi16,      // the nearest of the 16 standard colours, SGR 30-37/40-47
  kIndexed16,   // 16 palette entries set to the frame's colours: SGR 30-37/90-97, or 38;5 and 48;5
                // where they are entries of the 256-colour table (paletteBase)
};

// How the terminal's palette is set in kIndexed16.
enum class PaletteControl { kNone, kXterm, kLinuxConsole };

enum class OutputCharset { kUtf8, kCp437 };

struct TerminalFeatures {
  ColourDepth depth = ColourDepth::kTrueColour;
  PaletteControl palette = PaletteControl::kNone;
  // kIndexed16 with xterm's palette: the first of the 16 entries drawn in.
  // 0, the user's own 16; or kGreyRampTop's, entries of the 256-colour
  // table a user rarely sets, so a link dropped in the middle of a fade
  // leaves the user's 16 colours as they were.
  int paletteBase = 0;
  OutputCharset charset = OutputCharset::kUtf8;
  bool repeatCharacter = false;     // REP (CSI n b)
  bool editCharacters = false;      // ICH and DCH (CSI n @, CSI n P)
  bool synchronizedOutput = false;  // mode 2026 around large frames
  // SGR as the PC's ANSI driver knows it (0, 1, 5, 30-37, 40-47; bright
  // foregrounds as bold) and no CHA: what BBS callers' terminals all read.
  bool plainAnsi = false;
  bool bracketedPaste = true;
  int userCursorStyle = -1;  // the DECSCUSR style the user had; -1: not known, left alone
  bool disambiguateKeys = false;  // the keyboard protocol's disambiguate mode, pushed and popped
  friend bool operator==(const TerminalFeatures&, const TerminalFeatures&) = default;
};

// How a cell looks: its glyph and the colours as the terminal is told them
// (a 24-bit RGB value, a 256-colour or a 16-colour index; -1 where it is
// not known).
struct CellLook {
  char32_t glyph = 0;  // 0: not known
  int32_t foreground = -1;
  int32_t background = -1;
  int8_t blink = -1;
};

struct TerminalScreen {
  TerminalFeatures features;
  int rows = 25;  // the terminal's size
  int columns = 80;
  // false: nothing on the terminal is known; the next frame clears it and
  // draws everything.
  bool drawn = false;
  bool noticeShown = false;  // the terminal is too small and says so
  bool escLeaves = false;    // a door: the notice says Esc goes back to the board
  bool darkCleared = false;  // cleared at black and nothing drawn since
  std::array<CellLook, kScreenRows * kScreenColumns> cells{};
  CellLook pen;               // the SGR colours in force
  bool bold = false;          // plainAnsi: SGR 1 in force
  int cursorRow = 0;          // where the terminal's cursor stands; 0: not known
  int cursorColumn = 0;
  bool wrapPending = false;   // a glyph went into column 80: only CR or an absolute move is safe
  int cursorShown = -1;       // -1: not known
  std::array<int32_t, 16> paletteShown{};  // kIndexed16: the entries as set, -1 not known
  // The looks the frames want, row by row as last worked out from a
  // frame's cell bytes and colour codes: a row whose bytes and codes come
  // again is not worked out anew, and one the terminal already shows as
  // wanted (settled) needs nothing at all.
  std::array<CellLook, kScreenRows * kScreenColumns> wanted{};
  std::array<uint8_t, 2 * kScreenRows * kScreenColumns> wantedFrom{};
  std::array<int32_t, 32> wantedCodes{};
  std::array<bool, kScreenRows> wantedKnown{};
  std::array<bool, kScreenRows> rowSettled{};
};

// The smallest terminal the program runs in: row 25 is drawn where there is one.
inline constexpr int kSmallestRows = 24;

// A terminal with these features, nothing on it known.
TerminalScreen NewTerminalScreen(const TerminalFeatures& features, int rows = kScreenRows,
                                 int columns = kScreenColumns);
// A new terminal size; the next frame redraws everything.
void ResizeTerminalScreen(TerminalScreen& screen, int rows, int columns);
// The terminal may have been changed behind our back (after a stop): the
// next frame redraws everything and sets the palette again.
void ForgetTerminalScreen(TerminalScreen& screen);
bool TerminalTooSmall(const TerminalScreen& screen);

// The bytes that bring the terminal to the frame.
std::string RenderFrame(TerminalScreen& screen, const Frame& frame);

// Set-up while the program runs: bracketed paste on, the keyboard
// protocol's disambiguate mode pushed (where the terminal has it), the
// cursor an underline (where the user's own style is known, to be put back)
// and hidden until a frame shows it. The mode is popped last of all on the
// way out (kKeyboardProtocolPop), not among the reset bytes.
std::string TerminalStartBytes(const TerminalFeatures& features);
// What gives the terminal back: attributes reset, synchronized output and
// bracketed paste off, the user's palette and cursor style, the cursor shown.
std::string TerminalResetBytes(const TerminalFeatures& features);

// The nearest entry of the 256-colour table (16-255: the colour cube and the
// grey ramp, whose colours do not depend on the user's theme).
int NearestPaletteIndex(Rgb colour);
// The nearest of the 16 standard colours as an SGR colour number (0-7
// normal, 8-15 bright); backgrounds take only the normal eight.
int NearestAnsiColour(Rgb colour, bool backgroundOnly = false);
// The SGR colour number (ANSI order: red is 1, blue 4) of a PC text colour
// (blue is 1, red 4).
int AnsiColourOfTextColour(int textColour);
