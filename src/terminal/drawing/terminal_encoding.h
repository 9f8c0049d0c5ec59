// The pieces the frame renderer writes with: glyphs in the terminal's
// character set, the SGR pen, cursor moves and palette entries. Each keeps
// TerminalScreen in step with what the bytes do on the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "terminal/drawing/terminal_output.h"

// A look's background that does not matter (a full block whose colour the
// terminal cannot give to a background).
inline constexpr int32_t kAnyColour = -2;

inline constexpr char32_t kBlank = U' ';
inline constexpr char32_t kFullBlock = U'\u2588';

// A blank shows no foreground: only its background matters.
bool HasNoForeground(char32_t glyph);

// Where the 16 colours are SGR numbers, a bright one is a background only
// through SGR 100-107, which the plain ANSI set lacks.
bool CanBeBackground(const TerminalFeatures& features, int32_t code);

// The cell shows what is wanted: the same glyph in the colours that show,
// or for blanks and block glyphs the same colours in the same places.
bool LooksSame(const CellLook& shown, const CellLook& wanted);
// A key equal for looks that look the same (where no colour is unknown or
// left open), for comparing whole rows quickly.
struct LookKey {
  int32_t parts[4] = {};
  friend bool operator==(const LookKey&, const LookKey&) = default;
};
LookKey KeyOf(const CellLook& look);

// The ways a look can be drawn (at most two): itself, or for blanks and
// block glyphs the glyphs and colours that give the same picture. A colour
// that does not matter is kAnyColour.
int Renditions(const CellLook& wanted, const TerminalFeatures& features, CellLook out[2]);

void AppendNumber(std::string& out, int value);
// CSI, the count (left out where it is 1) and the final byte.
std::string Step(int count, char final);

// The glyph as the terminal's character set writes it. Code page 437's
// pictures for the control bytes cannot be sent as themselves there, so
// they go out as the nearest plain character.
void AppendGlyph(std::string& out, char32_t glyph, OutputCharset charset);
size_t GlyphLength(char32_t glyph, OutputCharset charset);

// Sets the parts of the pen that show on this look and differ; what does
// not show keeps whatever the pen has.
void AppendPen(std::string& out, TerminalScreen& screen, const CellLook& wanted);
// The pen draws the look as it stands: AppendPen would write nothing.
bool PenReady(const TerminalScreen& screen, const CellLook& wanted);

// Moves the cursor by the shortest sequence the terminal understands.
void AppendMove(std::string& out, TerminalScreen& screen, int row, int column);

struct PaletteEntryColour {
  int entry;    // the palette entry: the SGR colour number 0-15, or one of the 256-colour table
  int32_t rgb;  // 24-bit
};
// Sets the palette entries to their colours.
std::string PaletteEntryBytes(PaletteControl control, const std::vector<PaletteEntryColour>& entries);
// The 16 entries from base on back to the terminal's own colours.
std::string PaletteResetBytes(PaletteControl control, int base = 0);
