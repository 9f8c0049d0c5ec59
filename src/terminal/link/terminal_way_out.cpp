#include "terminal/link/terminal_way_out.h"

#include "terminal/drawing/terminal_encoding.h"

std::string GiveBackBytes(const TerminalFeatures& features, const UserPalette& palette) {
  if (features.depth != ColourDepth::kIndexed16 || features.palette != PaletteControl::kXterm) {
    return TerminalResetBytes(features);
  }
  TerminalFeatures others = features;
  others.palette = PaletteControl::kNone;
  return TerminalResetBytes(others) + PaletteGiveBackBytes(palette, features.paletteBase);
}

std::string BelowPictureBytes(int terminalRows) {
  if (terminalRows > kScreenRows) return Step(kScreenRows + 1, 'H');
  std::string bytes = Step(terminalRows, 'H');
  bytes += '\n';
  return bytes;
}

std::string DirectColourRedraw(const TerminalScreen& shown, const Frame& frame, bool trueColour) {
  // A BBS caller's terminal is sent the PC's own ANSI only, and the board
  // draws its screens over the picture next: it is not drawn again there.
  if (shown.features.depth != ColourDepth::kIndexed16 || shown.features.palette != PaletteControl::kXterm ||
      shown.features.plainAnsi || !shown.drawn || TerminalTooSmall(shown)) {
    return {};
  }
  TerminalScreen screen = shown;
  screen.features.depth = trueColour ? ColourDepth::kTrueColour : ColourDepth::kPalette256;
  screen.features.palette = PaletteControl::kNone;
  screen.features.plainAnsi = false;
  screen.features.editCharacters = false;  // nothing to shift: every cell is drawn anew
  // Every cell's colour is a palette index now: none shows what it will
  // after the palette changes, so every cell is drawn, from a known pen.
  screen.cells.fill(CellLook{});
  // Looks worked out for the palette do not hold in direct colour.
  screen.wantedKnown.fill(false);
  screen.rowSettled.fill(false);
  std::string out = "\x1b[0m";
  screen.pen = CellLook{};
  screen.pen.blink = 0;
  screen.bold = false;
  out += RenderFrame(screen, frame);
  return out;
}
