/*
 * Turns each Frame into the VT bytes that take the terminal from what TerminalScreen remembers
 * showing to the frame. RenderFrame compares every cell's look with screen.cells. For each cell
 * that differs, it moves the cursor, sets only the pen parts that show and writes the glyph as
 * UTF-8, keeping the remembered cursor, pen and cell in step. ForgetTerminalScreen or a resize
 * forces a cleared full redraw; a terminal that is too small gets a wrapped notice once instead.
 */
#include "platform/terminal_output.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/cp437.h"

namespace {

constexpr char32_t kBlank = U' ';
constexpr char32_t kNoBreakBlank = U'\u00A0';
constexpr char32_t kFullBlock = U'\u2588';

// Channel levels of the 256-colour palette's 6x6x6 cube, which starts at index 16.
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// A blank shows only its background and a full block only its foreground, so the hidden part of
// such a cell need not match or be sent.
bool HasNoForeground(char32_t glyph) { return glyph == kBlank || glyph == kNoBreakBlank; }
bool HasNoBackground(char32_t glyph) { return glyph == kFullBlock; }

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

// Truecolour packs 0xRRGGBB and 256-colour keeps the palette index, so equal codes always draw
// alike.
int32_t ColourCode(Rgb colour, ColourDepth depth) {
  if (depth == ColourDepth::kPalette256) return NearestPaletteIndex(colour);
  return (colour.red << 16) | (colour.green << 8) | colour.blue;
}

// The low nibble picks the foreground, bits 4-6 the background and bit 7 blink; e.g. 0x9E gives
// foreground 14 on background 1, blinking.
CellLook LookOf(uint8_t character, uint8_t attribute, const std::array<int32_t, 16>& codes) {
  CellLook look;
  look.glyph = Cp437ToUnicode(character);
  look.foreground = codes[attribute & 0x0F];
  look.background = codes[(attribute >> 4) & 0x07];
  look.blink = (attribute & 0x80) != 0 ? 1 : 0;
  // A glyph in the colour of its background cannot be seen.
  if (look.foreground == look.background) {
    look.glyph = kBlank;
    look.blink = 0;
  }
  return look;
}

bool LooksSame(const CellLook& shown, const CellLook& wanted) {
  if (shown.glyph != wanted.glyph) return false;
  if (!HasNoBackground(wanted.glyph) && shown.background != wanted.background) return false;
  if (!HasNoForeground(wanted.glyph) && (shown.foreground != wanted.foreground || shown.blink != wanted.blink)) {
    return false;
  }
  return true;
}

// Layer 38 is the foreground and 48 the background; e.g. 0x1E90FF in truecolour gives
// 38;2;30;144;255, and palette code 33 gives 38;5;33.
void AppendColour(std::string& out, int layer, int32_t code, ColourDepth depth) {
  AppendNumber(out, layer);
  if (depth == ColourDepth::kPalette256) {
    out += ";5;";
    AppendNumber(out, code);
  } else {
    out += ";2;";
    AppendNumber(out, (code >> 16) & 0xFF);
    out += ';';
    AppendNumber(out, (code >> 8) & 0xFF);
    out += ';';
    AppendNumber(out, code & 0xFF);
  }
}

// Sets the parts of the pen that show on this glyph and differ; what does
// not show keeps whatever the pen has.
void SetPen(std::string& out, TerminalScreen& screen, const CellLook& wanted) {
  std::string parameters;
  const auto separate = [&parameters] {
    if (!parameters.empty()) parameters += ';';
  };
  if (!HasNoForeground(wanted.glyph)) {
    if (screen.pen.foreground != wanted.foreground) {
      separate();
      AppendColour(parameters, 38, wanted.foreground, screen.depth);
      screen.pen.foreground = wanted.foreground;
    }
    if (screen.pen.blink != wanted.blink) {
      separate();
      parameters += wanted.blink != 0 ? "5" : "25";
      screen.pen.blink = wanted.blink;
    }
  }
  if (!HasNoBackground(wanted.glyph) && screen.pen.background != wanted.background) {
    separate();
    AppendColour(parameters, 48, wanted.background, screen.depth);
    screen.pen.background = wanted.background;
  }
  // All changes go out as one SGR sequence, and nothing is sent when the pen already matches.
  if (!parameters.empty()) out += "\x1b[" + parameters + "m";
}

void MoveCursor(std::string& out, TerminalScreen& screen, int row, int column) {
  if (screen.cursorRow == row && screen.cursorColumn == column) return;
  // A forward move on the same row uses ESC[nC, with n left out for 1. Any other move uses an
  // absolute ESC[row;colH with defaults left out, e.g. ESC[3H for row 3 column 1. A remembered row
  // or column of 0 never matches, so it forces the absolute form.
  if (screen.cursorRow == row && screen.cursorColumn > 0 && screen.cursorColumn < column) {
    const int distance = column - screen.cursorColumn;
    out += "\x1b[";
    if (distance > 1) AppendNumber(out, distance);
    out += 'C';
  } else {
    out += "\x1b[";
    if (row != 1 || column != 1) AppendNumber(out, row);
    if (column != 1) {
      out += ';';
      AppendNumber(out, column);
    }
    out += 'H';
  }
  screen.cursorRow = row;
  screen.cursorColumn = column;
}

void ClearTerminal(std::string& out, TerminalScreen& screen) {
  out += "\x1b[0m\x1b[H\x1b[2J";
  screen.pen = CellLook{};
  screen.pen.blink = 0;
  screen.cursorRow = 1;
  screen.cursorColumn = 1;
}

// The notice of a terminal too small, word-wrapped into its width.
std::string SmallTerminalNotice(TerminalScreen& screen) {
  std::string out;
  ClearTerminal(out, screen);
  out += "\x1b[?25l";
  screen.cursorShown = 0;
  const std::string text = "kvr-app needs a terminal of at least 80 x 24 characters; this one is " +
                           std::to_string(screen.columns) + " x " + std::to_string(screen.rows) + ".";
  const size_t width = static_cast<size_t>(std::max(screen.columns, 1));
  std::string_view rest = text;
  for (int row = 1; row <= screen.rows && !rest.empty(); ++row) {
    // Each line takes at most width bytes, backing up to the last space among the first width+1 so
    // that a word ending at the edge still fits; the spaces at the break are skipped.
    size_t take = std::min(width, rest.size());
    if (take < rest.size()) {
      const size_t space = rest.substr(0, take + 1).rfind(' ');
      if (space != std::string_view::npos && space > 0) take = space;
    }
    MoveCursor(out, screen, row, 1);
    out.append(rest.substr(0, take));
    screen.cursorRow = 0;  // the column after the text is not tracked
    rest.remove_prefix(take);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  return out;
}

}  // namespace

// Picks the nearer, by squared distance, of two candidates: the cube colour built from each
// channel's nearest level, or the grey ramp 232-255 (8, 18, ..., 238). The cube wins a tie. E.g.
// (128,128,128) gives cube index 102 at distance 147, but grey step 12 gives grey 128 at distance
// 0, so 244.
int NearestPaletteIndex(Rgb colour) {
  const auto nearestLevel = [](int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
      if (std::abs(kCubeLevels[i] - value) < std::abs(kCubeLevels[best] - value)) best = i;
    }
    return best;
  };
  const auto distance = [&colour](int r, int g, int b) {
    return (r - colour.red) * (r - colour.red) + (g - colour.green) * (g - colour.green) +
           (b - colour.blue) * (b - colour.blue);
  };
  const int r = nearestLevel(colour.red), g = nearestLevel(colour.green), b = nearestLevel(colour.blue);
  const int cubeIndex = 16 + 36 * r + 6 * g + b;
  const int cubeDistance = distance(kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]);
  const int average = (colour.red + colour.green + colour.blue) / 3;
  const int greyStep = std::clamp((average - 8 + 5) / 10, 0, 23);
  const int grey = 8 + 10 * greyStep;
  return distance(grey, grey, grey) < cubeDistance ? 232 + greyStep : cubeIndex;
}

void ResizeTerminalScreen(TerminalScreen& screen, int rows, int columns) {
  screen.rows = rows;
  screen.columns = columns;
  ForgetTerminalScreen(screen);
}

// Cursor visibility -1 and position 0 mean unknown, so the next render sends both outright.
void ForgetTerminalScreen(TerminalScreen& screen) {
  screen.drawn = false;
  screen.noticeShown = false;
  screen.cursorShown = -1;
  screen.cursorRow = 0;
  screen.cursorColumn = 0;
}

std::string RenderFrame(TerminalScreen& screen, const Frame& frame) {
  // The notice goes out once and marks nothing drawn, so the first frame after the terminal grows
  // clears and redraws. A resize clears noticeShown, so a new small size is reported again.
  if (screen.rows < kSmallestRows || screen.columns < kScreenColumns) {
    if (screen.noticeShown) return {};
    std::string notice = SmallTerminalNotice(screen);
    screen.drawn = false;
    screen.noticeShown = true;
    return notice;
  }
  std::string out;
  if (!screen.drawn) {
    ClearTerminal(out, screen);
    screen.cells.fill(CellLook{});
    screen.drawn = true;
    screen.noticeShown = false;
  }
  std::array<int32_t, 16> codes{};
  // Codes come from the frame's palette on every render, so a palette change rewrites every cell
  // it affects.
  for (int c = 0; c < 16; ++c) codes[c] = ColourCode(frame.colours[c], screen.depth);

  const int shownRows = std::min(kScreenRows, screen.rows);
  for (int row = 1; row <= shownRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const int cell = (row - 1) * kScreenColumns + (column - 1);
      const CellLook wanted = LookOf(frame.cells[2 * cell], frame.cells[2 * cell + 1], codes);
      if (LooksSame(screen.cells[cell], wanted)) continue;
      MoveCursor(out, screen, row, column);
      SetPen(out, screen, wanted);
      AppendUtf8(out, wanted.glyph);
      // The cell remembers the pen's colours, not wanted's: for a hidden part the pen kept the
      // value the terminal really has.
      screen.cells[cell] = {wanted.glyph, screen.pen.foreground, screen.pen.background, screen.pen.blink};
      // After column 80 the terminal waits to wrap: only an absolute move is safe.
      screen.cursorColumn = column < kScreenColumns ? column + 1 : 0;
    }
  }

  // The cursor: the text position, never beyond column 80 or the last row.
  if (frame.cursorVisible) {
    MoveCursor(out, screen, std::clamp(frame.cursorRow, 1, shownRows),
               std::clamp(frame.cursorColumn, 1, kScreenColumns));
    // Show or hide is sent only when it differs from what was last sent, and also when that is
    // unknown (-1).
    if (screen.cursorShown != 1) out += "\x1b[?25h";
    screen.cursorShown = 1;
  } else if (screen.cursorShown != 0) {
    out += "\x1b[?25l";
    screen.cursorShown = 0;
  }
  return out;
}

std::string TerminalStartBytes(const TerminalScreen& screen) {
  std::string out = "\x1b[?2004h";                    // bracketed paste
  if (screen.setsCursorShape) out += "\x1b[3 q";      // blinking underline, the PC's cursor
  out += "\x1b[?25l";
  return out;
}

// Undoes the start bytes: default attributes, bracketed paste off, the cursor shape restored when
// it was set, and the cursor shown.
std::string TerminalResetBytes(bool setsCursorShape) {
  std::string out = "\x1b[0m\x1b[?2004l";
  if (setsCursorShape) out += "\x1b[0 q";  // the shape the user configured
  out += "\x1b[?25h";
  return out;
}
