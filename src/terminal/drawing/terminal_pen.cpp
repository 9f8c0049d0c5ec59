// The SGR pen: only what changed and shows goes out. Colour codes are a
// 24-bit value, a 256-colour index or a 16-colour SGR number, as the
// terminal's depth says.
#include <string>

#include "terminal/drawing/terminal_encoding.h"

namespace {

// The parameters of one SGR, written into the output straight after its
// CSI (every cell of a fade sets colours: no string of their own).
struct Parameters {
  // The SGR's parameters are the bytes of out from start on, so empty() and clear() work on the
  // shared string with no copy.
  std::string& out;
  size_t start;
  bool empty() const { return out.size() == start; }
  void clear() { out.resize(start); }
};

// A separator is only needed once a parameter has been written.
void Separate(Parameters& parameters) {
  if (!parameters.empty()) parameters.out += ';';
}

// code is read as the depth says: 24-bit RGB, a 256-colour index, or a 16-colour number 0-15.
void AppendColour(Parameters& parameters, bool foreground, int32_t code, const TerminalFeatures& features) {
  Separate(parameters);
  switch (features.depth) {
    case ColourDepth::kTrueColour:
      parameters.out += foreground ? "38;2;" : "48;2;";
      AppendNumber(parameters.out, (code >> 16) & 0xFF);
      parameters.out += ';';
      AppendNumber(parameters.out, (code >> 8) & 0xFF);
      parameters.out += ';';
      AppendNumber(parameters.out, code & 0xFF);
      break;
    case ColourDepth::kPalette256:
      parameters.out += foreground ? "38;5;" : "48;5;";
      AppendNumber(parameters.out, code);
      break;
    case ColourDepth::kIndexed16:
      // With a base, the 16 entries sit in the 256-colour table: base 16 and code 5 give 38;5;21.
      if (features.paletteBase > 0) {
        parameters.out += foreground ? "38;5;" : "48;5;";
        AppendNumber(parameters.out, features.paletteBase + code);
        break;
      }
      [[fallthrough]];
    // Code 9 as foreground gives 91; code 3 as background gives 43.
    case ColourDepth::kAnsi16:
      // 30-37 and 40-47, the bright ones 90-97 and 100-107.
      AppendNumber(parameters.out, (code < 8 ? (foreground ? 30 : 40) : (foreground ? 90 : 100)) + code % 8);
      break;
  }
}

// SGR as every terminal reads it: bright foregrounds are bold, and switching
// bold or blink off resets everything (there is no 22 or 25).
void PlainAnsiPen(Parameters& parameters, TerminalScreen& screen, const CellLook& wanted) {
  // A glyph with no foreground keeps the bold and blink in force, so only the background can call
  // for SGR.
  const bool showsForeground = !HasNoForeground(wanted.glyph);
  const bool bold = showsForeground ? wanted.foreground >= 8 : screen.bold;
  const int8_t blink = showsForeground ? wanted.blink : screen.pen.blink;
  // SGR 0 undoes every attribute, so the pen is marked unknown and the colours are sent again
  // below.
  if ((screen.bold && !bold) || (screen.pen.blink != 0 && blink == 0)) {
    parameters.clear();
    parameters.out += '0';
    screen.pen.foreground = -1;
    screen.pen.background = -1;
    screen.pen.blink = 0;
    screen.bold = false;
  }
  if (bold && !screen.bold) {
    Separate(parameters);
    parameters.out += '1';
    screen.bold = true;
  }
  if (blink == 1 && screen.pen.blink != 1) {
    Separate(parameters);
    parameters.out += '5';
    screen.pen.blink = 1;
  }
  // Only the low three bits go out; brightness comes from bold, so foreground 12 sends 34 with SGR
  // 1.
  if (showsForeground && (screen.pen.foreground < 0 || screen.pen.foreground % 8 != wanted.foreground % 8)) {
    Separate(parameters);
    AppendNumber(parameters.out, 30 + wanted.foreground % 8);
  }
  if (showsForeground) screen.pen.foreground = wanted.foreground;
  // kAnyColour leaves the background as it is; background 9 sends 41 here.
  if (wanted.background != kAnyColour && screen.pen.background != wanted.background) {
    Separate(parameters);
    AppendNumber(parameters.out, 40 + wanted.background % 8);
    screen.pen.background = wanted.background;
  }
}

}  // namespace

void AppendPen(std::string& out, TerminalScreen& screen, const CellLook& wanted) {
  // The CSI is written first and cut off again if no parameter follows, so a cell whose pen is
  // already right costs no bytes.
  const size_t csi = out.size();
  out += "\x1b[";
  Parameters parameters{out, out.size()};
  if (screen.features.plainAnsi) {
    PlainAnsiPen(parameters, screen, wanted);
  } else {
    // A blank shows no foreground, so its foreground and blink are neither sent nor recorded.
    if (!HasNoForeground(wanted.glyph)) {
      if (screen.pen.foreground != wanted.foreground) {
        AppendColour(parameters, true, wanted.foreground, screen.features);
        screen.pen.foreground = wanted.foreground;
      }
      if (screen.pen.blink != wanted.blink) {
        Separate(parameters);
        parameters.out += wanted.blink != 0 ? "5" : "25";
        screen.pen.blink = wanted.blink;
      }
    }
    if (wanted.background != kAnyColour && screen.pen.background != wanted.background) {
      AppendColour(parameters, false, wanted.background, screen.features);
      screen.pen.background = wanted.background;
    }
  }
  if (parameters.empty()) {
    out.resize(csi);
    return;
  }
  out += 'm';
}

// Runs the same tests as AppendPen: true exactly when AppendPen would write nothing for this look.
bool PenReady(const TerminalScreen& screen, const CellLook& wanted) {
  const CellLook& pen = screen.pen;
  const bool showsForeground = !HasNoForeground(wanted.glyph);
  const bool background = wanted.background == kAnyColour || pen.background == wanted.background;
  if (!screen.features.plainAnsi) {
    return background && (!showsForeground || (pen.foreground == wanted.foreground && pen.blink == wanted.blink));
  }
  if (!showsForeground) return background;
  const bool bold = wanted.foreground >= 8;
  if (screen.bold != bold) return false;
  // Blink turning off needs a reset and turning on needs SGR 5; either means the pen is not ready.
  if ((pen.blink != 0 && wanted.blink == 0) || (wanted.blink == 1 && pen.blink != 1)) return false;
  // An unknown foreground (-1) is never ready, since only its low three bits are compared.
  return pen.foreground >= 0 && pen.foreground % 8 == wanted.foreground % 8 && background;
}
