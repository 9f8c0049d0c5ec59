#include "terminal/drawing/terminal_output.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/cp437.h"
#include "terminal/drawing/terminal_encoding.h"
#include "terminal/input/keyboard_protocol.h"

namespace {

constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// The PC's 16 text colours in SGR order (red is 1, blue 4).
constexpr Rgb kStandardColours[16] = {
    {0, 0, 0},      {170, 0, 0},   {0, 170, 0},   {170, 85, 0},   {0, 0, 170},   {170, 0, 170},
    {0, 170, 170},  {170, 170, 170}, {85, 85, 85}, {255, 85, 85}, {85, 255, 85}, {255, 255, 85},
    {85, 85, 255},  {255, 85, 255}, {85, 255, 255}, {255, 255, 255},
};

// A frame this large goes out inside synchronized output, so the terminal
// shows it whole instead of tearing it across its own refreshes.
constexpr size_t kSynchronizedFrameBytes = 1024;
// Row shifts up to this far are looked for (a page slide moves a few
// columns a frame), and used once they save this many cells.
constexpr int kWidestShift = 24;
constexpr int kShiftPaysFrom = 8;
// Clean cells up to this many between two changed ones may be written
// again where that is shorter than moving over them.
constexpr int kWidestBridge = 8;

constexpr int kCells = kScreenRows * kScreenColumns;
using Looks = std::array<CellLook, kCells>;

int32_t Packed(Rgb colour) { return (colour.red << 16) | (colour.green << 8) | colour.blue; }

int Distance(Rgb a, Rgb b) {
  return (a.red - b.red) * (a.red - b.red) + (a.green - b.green) * (a.green - b.green) +
         (a.blue - b.blue) * (a.blue - b.blue);
}

struct ColourCodes {
  std::array<int32_t, 16> foreground{};
  std::array<int32_t, 16> background{};
};

ColourCodes CodesOf(const TerminalFeatures& features, const Frame& frame) {
  ColourCodes codes;
  for (int c = 0; c < 16; ++c) {
    const Rgb colour = frame.colours[c];
    switch (features.depth) {
      case ColourDepth::kTrueColour:
        codes.foreground[c] = codes.background[c] = Packed(colour);
        break;
      case ColourDepth::kPalette256:
        codes.foreground[c] = codes.background[c] = NearestPaletteIndex(colour);
        break;
      case ColourDepth::kAnsi16:
        codes.foreground[c] = NearestAnsiColour(colour);
        codes.background[c] = NearestAnsiColour(colour, true);
        break;
      case ColourDepth::kIndexed16:
        codes.foreground[c] = codes.background[c] = AnsiColourOfTextColour(c);
        break;
    }
  }
  return codes;
}

// Code page 437's glyphs, looked up for every cell of every frame.
const std::array<char32_t, 256> kGlyphs = [] {
  std::array<char32_t, 256> glyphs{};
  for (int byte = 0; byte < 256; ++byte) glyphs[byte] = Cp437ToUnicode(static_cast<uint8_t>(byte));
  return glyphs;
}();

// The colours an attribute byte gives a cell, and a full block's background
// in them; worked out once a frame for each attribute byte.
struct AttributeLook {
  CellLook colours;
  int32_t blockBackground = kAnyColour;
};

AttributeLook AttributeLookOf(const TerminalFeatures& features, uint8_t attribute, const ColourCodes& codes) {
  AttributeLook look;
  look.colours.foreground = codes.foreground[attribute & 0x0F];
  look.colours.background = codes.background[(attribute >> 4) & 0x07];
  look.colours.blink = (attribute & 0x80) != 0 ? 1 : 0;
  if (CanBeBackground(features, look.colours.foreground)) look.blockBackground = look.colours.foreground;
  return look;
}

CellLook LookOf(char32_t glyph, const AttributeLook& attribute) {
  CellLook look = attribute.colours;
  look.glyph = glyph;
  if (look.glyph == kFullBlock && look.blink == 0) {
    // A block glyph need not fill its cell to the last pixel row: with the
    // background in its own colour no seam shows. (A blinking one keeps its
    // background: that is what shows when it blinks off.)
    look.background = attribute.blockBackground;
  } else if (look.foreground == look.background) {
    // A glyph in the colour of its background cannot be seen.
    look.glyph = kBlank;
    look.blink = 0;
  }
  return look;
}

CellLook& Shown(TerminalScreen& screen, int row, int column) {
  return screen.cells[(row - 1) * kScreenColumns + (column - 1)];
}

const CellLook& Wanted(const Looks& wanted, int row, int column) {
  return wanted[(row - 1) * kScreenColumns + (column - 1)];
}

void ClearTerminal(std::string& out, TerminalScreen& screen) {
  out += "\x1b[0m\x1b[H\x1b[2J";
  screen.pen = CellLook{};
  screen.pen.blink = 0;
  screen.bold = false;
  screen.cursorRow = 1;
  screen.cursorColumn = 1;
  screen.wrapPending = false;
}

// The colour a code shows on the terminal.
int32_t ShownColour(const TerminalFeatures& features, int32_t code, const Frame& frame) {
  switch (features.depth) {
    case ColourDepth::kTrueColour:
      return code;
    case ColourDepth::kPalette256:
      return code == NearestPaletteIndex({}) ? 0 : 1;
    case ColourDepth::kAnsi16:
      return code == 0 ? 0 : 1;
    case ColourDepth::kIndexed16:
      return Packed(frame.colours[AnsiColourOfTextColour(code)]);
  }
  return 1;
}

// Nothing on the screen can be seen: every cell is black on black.
bool IsDark(const TerminalFeatures& features, const Looks& wanted, int shownRows, const Frame& frame) {
  for (int cell = 0; cell < shownRows * kScreenColumns; ++cell) {
    const CellLook& look = wanted[cell];
    const bool background = look.background == kAnyColour || ShownColour(features, look.background, frame) == 0;
    const bool foreground = HasNoForeground(look.glyph) || ShownColour(features, look.foreground, frame) == 0;
    if (!background || !foreground) return false;
  }
  return true;
}

// The whole terminal wiped in black once a fade has reached black: nothing
// is visible then, and whatever pixels earlier glyphs left behind are gone.
void ClearInTheDark(std::string& out, TerminalScreen& screen, const Looks& wanted) {
  CellLook black = wanted[0];
  black.glyph = kBlank;
  if (black.background == kAnyColour) black.background = black.foreground;
  AppendPen(out, screen, black);
  out += "\x1b[2J";
  screen.cells.fill(CellLook{kBlank, screen.pen.foreground, screen.pen.background, screen.pen.blink});
  screen.rowSettled.fill(false);
  screen.darkCleared = true;
}

// A look's key folded into one word: the search below compares whole rows
// at every shift. Two keys that fold alike and differ would only cost a
// worse shift, never a wrong cell: what is shown is kept cell by cell.
using RowKeys = std::array<uint64_t, kScreenColumns>;

uint64_t FoldedKeyOf(const CellLook& look) {
  const LookKey key = KeyOf(look);
  uint64_t low = 0, high = 0;
  std::memcpy(&low, key.parts, sizeof low);
  std::memcpy(&high, key.parts + 2, sizeof high);
  return low ^ (high * 0x9E3779B97F4A7C15ULL);
}

// A shown cell that is not known matches nothing.
constexpr uint64_t kUnknownKey = 0x5A5A5A5A5A5A5A5AULL;

// The columns that match when the shown row is shifted left by shift
// (right where negative); counting stops, with a smaller result, once fewer
// than `needed` can be reached (looked at every four columns).
int Matches(const RowKeys& shown, const RowKeys& wanted, int shift, int needed = 0) {
  const int first = std::max(0, -shift);
  const int end = std::min(kScreenColumns, kScreenColumns - shift);
  int misses = 0;
  const int missesAllowed = end - first - needed;
  const uint64_t* a = shown.data() + shift;
  const uint64_t* b = wanted.data();
  int column = first;
  for (; column + 4 <= end; column += 4) {
    misses += (a[column] != b[column]) + (a[column + 1] != b[column + 1]) + (a[column + 2] != b[column + 2]) +
              (a[column + 3] != b[column + 3]);
    if (misses > missesAllowed) return end - first - misses;
  }
  for (; column < end; ++column) misses += a[column] != b[column];
  return end - first - misses;
}

// The glyphs of a row that stand where they stood.
int GlyphsInPlace(const TerminalScreen& screen, const Looks& wanted, int row) {
  const CellLook* shown = &screen.cells[(row - 1) * kScreenColumns];
  const CellLook* want = &wanted[(row - 1) * kScreenColumns];
  int count = 0;
  for (int column = 0; column < kScreenColumns; ++column) count += shown[column].glyph == want[column].glyph ? 1 : 0;
  return count;
}

bool AllAlike(const CellLook* cells) {
  for (int column = 1; column < kScreenColumns; ++column) {
    const CellLook& a = cells[column];
    const CellLook& b = cells[0];
    if (a.glyph != b.glyph || a.foreground != b.foreground || a.background != b.background || a.blink != b.blink) {
      return false;
    }
  }
  return true;
}

// A row whose content moved sideways (a page slide) is shifted on the
// terminal with delete or insert character, and only what came in is drawn.
// Returns the shift taken (0: none).
int ShiftRow(std::string& out, TerminalScreen& screen, const Looks& wanted, int row, int shiftHint) {
  // A row whose glyphs stand where they stood (a fade, a colour change)
  // did not move.
  if (kScreenColumns - GlyphsInPlace(screen, wanted, row) < kShiftPaysFrom) return 0;
  // A row shown all alike (cleared, or not known) gains nothing by a shift.
  if (AllAlike(&Shown(screen, row, 1))) return 0;
  RowKeys shownKeys, wantedKeys;
  for (int column = 1; column <= kScreenColumns; ++column) {
    const CellLook& shown = Shown(screen, row, column);
    // A cell not known matches nothing.
    shownKeys[column - 1] = shown.glyph == 0 ? kUnknownKey : FoldedKeyOf(shown);
    wantedKeys[column - 1] = FoldedKeyOf(Wanted(wanted, row, column));
  }
  const int staying = Matches(shownKeys, wantedKeys, 0);
  if (kScreenColumns - staying < kShiftPaysFrom) return 0;
  // The best shift matches most; of two alike, the shorter, and of the
  // same length the one to the left. Tried first, the shift the row above
  // took (a slide moves every row alike) lets most others stop early.
  const auto rank = [](int shift) { return shift == 0 ? 0 : 2 * std::abs(shift) - (shift > 0 ? 1 : 0); };
  int best = 0, bestCount = staying;
  const auto consider = [&](int shift) {
    // To count it must beat the best and pay; it matches at most the
    // columns it keeps.
    const int needed = std::max(rank(shift) < rank(best) ? bestCount : bestCount + 1, staying + kShiftPaysFrom);
    if (kScreenColumns - std::abs(shift) < needed) return;
    const int count = Matches(shownKeys, wantedKeys, shift, needed);
    if (count >= needed) {
      best = shift;
      bestCount = count;
    }
  };
  if (shiftHint != 0) consider(shiftHint);
  for (int distance = 1; distance <= kWidestShift; ++distance) {
    if (kScreenColumns - distance < bestCount) break;
    for (int shift : {distance, -distance}) {
      if (shift != shiftHint) consider(shift);
    }
  }
  if (bestCount - staying < kShiftPaysFrom) return 0;
  // Cells that come in take the pen's background; beyond column 80 that
  // must stay the terminal's own.
  out += "\x1b[49m";
  screen.pen.background = -1;
  CellLook* cells = &Shown(screen, row, 1);
  if (best > 0) {
    AppendMove(out, screen, row, 1);
    out += Step(best, 'P');
    std::copy(cells + best, cells + kScreenColumns, cells);
    std::fill(cells + kScreenColumns - best, cells + kScreenColumns, CellLook{});
  } else {
    const int distance = -best;
    if (screen.columns > kScreenColumns) {
      // Make room at column 80 first, so nothing is pushed past it.
      AppendMove(out, screen, row, kScreenColumns - distance + 1);
      out += Step(distance, 'P');
    }
    AppendMove(out, screen, row, 1);
    out += Step(distance, '@');
    std::copy_backward(cells, cells + kScreenColumns - distance, cells + kScreenColumns);
    std::fill(cells, cells + distance, CellLook{});
  }
  return best;
}

// The bytes the pen needs to draw the look, and the glyph's; the pen is
// left as it was.
size_t DrawCost(TerminalScreen& screen, const CellLook& look) {
  if (PenReady(screen, look)) return GlyphLength(look.glyph, screen.features.charset);
  const CellLook pen = screen.pen;
  const bool bold = screen.bold;
  std::string sgr;
  AppendPen(sgr, screen, look);
  screen.pen = pen;
  screen.bold = bold;
  return sgr.size() + GlyphLength(look.glyph, screen.features.charset);
}

// The way of drawing the look that costs least with the pen as it stands;
// of two alike, the one that leaves a pen the next look needs no change of.
CellLook ChooseRendition(TerminalScreen& screen, const CellLook& look, const CellLook* next) {
  CellLook ways[2];
  const int count = Renditions(look, screen.features, ways);
  if (count == 1) return ways[0];
  int best = 0;
  size_t bestCost = DrawCost(screen, ways[0]);
  for (int i = 1; i < count; ++i) {
    const size_t cost = DrawCost(screen, ways[i]);
    if (cost < bestCost) {
      best = i;
      bestCost = cost;
    } else if (cost == bestCost && next != nullptr) {
      // Which of the two leaves the pen ready for the next cell?
      const auto readyAfter = [&](const CellLook& way) {
        const CellLook pen = screen.pen;
        const bool bold = screen.bold;
        std::string ignored;
        AppendPen(ignored, screen, way);
        CellLook nextWays[2];
        const int nextCount = Renditions(*next, screen.features, nextWays);
        bool ready = false;
        for (int j = 0; j < nextCount && !ready; ++j) {
          ready = PenReady(screen, nextWays[j]);
        }
        screen.pen = pen;
        screen.bold = bold;
        return ready;
      };
      if (readyAfter(ways[i]) && !readyAfter(ways[best])) best = i;
    }
  }
  return ways[best];
}

// The look can be drawn with this glyph and the pen as it stands.
bool DrawsWithPen(TerminalScreen& screen, const CellLook& look, char32_t glyph) {
  CellLook ways[2];
  const int count = Renditions(look, screen.features, ways);
  for (int i = 0; i < count; ++i) {
    if (ways[i].glyph == glyph && PenReady(screen, ways[i])) return true;
  }
  return false;
}

// Draws one cell at the cursor as it stands.
void DrawCell(std::string& out, TerminalScreen& screen, const CellLook& way, int row, int column) {
  AppendPen(out, screen, way);
  AppendGlyph(out, way.glyph, screen.features.charset);
  Shown(screen, row, column) = CellLook{way.glyph, screen.pen.foreground, screen.pen.background, screen.pen.blink};
}

// Writes the clean cells from the cursor up to the column again, where that
// is shorter than a move over them.
bool Bridge(std::string& out, TerminalScreen& screen, const Looks& wanted, int row, int column) {
  const int from = screen.cursorColumn;
  if (screen.cursorRow != row || screen.wrapPending || from >= column || column - from > kWidestBridge) return false;
  std::string move;
  AppendMove(move, screen, row, column);
  screen.cursorColumn = from;  // only measured: the cursor has not moved yet
  const CellLook pen = screen.pen;
  const bool bold = screen.bold;
  std::array<CellLook, kWidestBridge> saved;
  std::string bridge;
  for (int c = from; c < column; ++c) {
    saved[c - from] = Shown(screen, row, c);
    const CellLook* next = &Wanted(wanted, row, c + 1);
    DrawCell(bridge, screen, ChooseRendition(screen, Wanted(wanted, row, c), next), row, c);
  }
  if (bridge.size() >= move.size()) {
    screen.pen = pen;
    screen.bold = bold;
    for (int c = from; c < column; ++c) Shown(screen, row, c) = saved[c - from];
    return false;
  }
  out += bridge;
  screen.cursorColumn = column;
  return true;
}

// The cell shows what is wanted; most cells of a frame are as they were,
// and a look identical to the one shown looks the same.
// Blanks, the most common cells, are only their background.
bool Unchanged(const CellLook& shown, const CellLook& wanted) {
  if (shown.glyph == kBlank && wanted.glyph == kBlank) {
    return shown.background == wanted.background && wanted.background >= 0;
  }
  const bool identical = shown.glyph == wanted.glyph && shown.foreground == wanted.foreground &&
                         shown.background == wanted.background && shown.blink == wanted.blink;
  return identical || LooksSame(shown, wanted);
}

void DrawRow(std::string& out, TerminalScreen& screen, const Looks& wanted, int row) {
  const OutputCharset charset = screen.features.charset;
  int column = 1;
  while (column <= kScreenColumns) {
    const CellLook& look = Wanted(wanted, row, column);
    if (Unchanged(Shown(screen, row, column), look)) {
      ++column;
      continue;
    }
    if (!Bridge(out, screen, wanted, row, column)) AppendMove(out, screen, row, column);
    const CellLook* next = column < kScreenColumns ? &Wanted(wanted, row, column + 1) : nullptr;
    const CellLook way = ChooseRendition(screen, look, next);
    DrawCell(out, screen, way, row, column);
    // The run: the cells after this one that the same glyph draws with the
    // pen as it is, up to the last of them that needs drawing.
    int last = column;
    for (int c = column + 1; c <= kScreenColumns; ++c) {
      const CellLook& cell = Wanted(wanted, row, c);
      if (!DrawsWithPen(screen, cell, way.glyph)) break;
      if (!Unchanged(Shown(screen, row, c), cell)) last = c;
    }
    // Some emulators (libvterm) leave the cursor waiting to wrap after a
    // repeat that ends one column before the right edge: that last glyph
    // goes out plainly.
    const int plainLast = last == screen.columns - 1 && last > column ? 1 : 0;
    const int repeats = last - column - plainLast;
    const std::string repeat = repeats > 0 && screen.features.repeatCharacter ? Step(repeats, 'b') : std::string();
    if (!repeat.empty() && repeat.size() < static_cast<size_t>(repeats) * GlyphLength(way.glyph, charset)) {
      out += repeat;
    } else {
      for (int i = 0; i < repeats; ++i) AppendGlyph(out, way.glyph, charset);
    }
    if (plainLast > 0) AppendGlyph(out, way.glyph, charset);
    for (int c = column + 1; c <= last; ++c) {
      Shown(screen, row, c) = CellLook{way.glyph, screen.pen.foreground, screen.pen.background, screen.pen.blink};
    }
    screen.cursorRow = row;
    // After column 80 the terminal waits to wrap.
    screen.wrapPending = last == kScreenColumns;
    screen.cursorColumn = screen.wrapPending ? kScreenColumns : last + 1;
    column = last + 1;
  }
}

// The looks of two rows are the same, field by field.
bool SameLooks(const CellLook* a, const CellLook* b) {
  bool same = true;
  for (int column = 0; column < kScreenColumns; ++column) {
    same &= a[column].glyph == b[column].glyph && a[column].foreground == b[column].foreground &&
            a[column].background == b[column].background && a[column].blink == b[column].blink;
  }
  return same;
}

// The looks the frame wants, in screen.wanted: worked out for the rows
// whose cell bytes or colour codes changed; a row whose looks changed is no
// longer settled.
void WorkOutWanted(TerminalScreen& screen, const Frame& frame, int shownRows) {
  const ColourCodes codes = CodesOf(screen.features, frame);
  std::array<int32_t, 32> packedCodes;
  std::copy(codes.foreground.begin(), codes.foreground.end(), packedCodes.begin());
  std::copy(codes.background.begin(), codes.background.end(), packedCodes.begin() + 16);
  const bool sameCodes = packedCodes == screen.wantedCodes;
  screen.wantedCodes = packedCodes;
  constexpr size_t kRowBytes = 2 * kScreenColumns;
  bool attributesKnown = false;
  std::array<AttributeLook, 256> attributes;
  for (int row = 0; row < shownRows; ++row) {
    const uint8_t* bytes = &frame.cells[row * kRowBytes];
    uint8_t* from = &screen.wantedFrom[row * kRowBytes];
    if (sameCodes && screen.wantedKnown[row] && std::memcmp(bytes, from, kRowBytes) == 0) continue;
    if (!attributesKnown) {
      for (int attribute = 0; attribute < 256; ++attribute) {
        attributes[attribute] = AttributeLookOf(screen.features, static_cast<uint8_t>(attribute), codes);
      }
      attributesKnown = true;
    }
    std::array<CellLook, kScreenColumns> looks;
    for (int column = 0; column < kScreenColumns; ++column) {
      looks[column] = LookOf(kGlyphs[bytes[2 * column]], attributes[bytes[2 * column + 1]]);
    }
    CellLook* wanted = &screen.wanted[row * kScreenColumns];
    if (!screen.wantedKnown[row] || !SameLooks(looks.data(), wanted)) {
      std::copy(looks.begin(), looks.end(), wanted);
      screen.rowSettled[row] = false;
    }
    std::memcpy(from, bytes, kRowBytes);
    screen.wantedKnown[row] = true;
  }
}

// The palette entries the frame's cells use and whose colour is not yet
// the one wanted, set after the cells: what the cells newly show appears
// with its colour in one go.
void UpdatePalette(std::string& out, TerminalScreen& screen, const Looks& wanted, const Frame& frame) {
  std::array<bool, 16> used{};
  for (const CellLook& look : wanted) {
    if (look.background >= 0) used[look.background] = true;
    if (!HasNoForeground(look.glyph)) used[look.foreground] = true;
  }
  std::vector<PaletteEntryColour> changed;
  for (int entry = 0; entry < 16; ++entry) {
    const int32_t colour = Packed(frame.colours[AnsiColourOfTextColour(entry)]);
    if (!used[entry] || screen.paletteShown[entry] == colour) continue;
    changed.push_back({screen.features.paletteBase + entry, colour});
    screen.paletteShown[entry] = colour;
  }
  out += PaletteEntryBytes(screen.features.palette, changed);
}

void PlaceCursor(std::string& out, TerminalScreen& screen, const Frame& frame) {
  const int shownRows = std::min(kScreenRows, screen.rows);
  if (frame.cursorVisible) {
    AppendMove(out, screen, std::clamp(frame.cursorRow, 1, shownRows), std::clamp(frame.cursorColumn, 1, kScreenColumns));
    if (screen.cursorShown != 1) out += "\x1b[?25h";
    screen.cursorShown = 1;
  } else if (screen.cursorShown != 0) {
    out += "\x1b[?25l";
    screen.cursorShown = 0;
  }
}

// The notice of a terminal too small, word-wrapped into its width.
std::string SmallTerminalNotice(TerminalScreen& screen) {
  std::string out;
  ClearTerminal(out, screen);
  out += "\x1b[?25l";
  screen.cursorShown = 0;
  const std::string text = "kvr-app needs a terminal of at least 80 x 24 characters; this one is " +
                           std::to_string(screen.columns) + " x " + std::to_string(screen.rows) + "." +
                           (screen.escLeaves ? " Esc goes back to the board." : "");
  const size_t width = static_cast<size_t>(std::max(screen.columns, 1));
  std::string_view rest = text;
  for (int row = 1; row <= screen.rows && !rest.empty(); ++row) {
    size_t take = std::min(width, rest.size());
    if (take < rest.size()) {
      const size_t space = rest.substr(0, take + 1).rfind(' ');
      if (space != std::string_view::npos && space > 0) take = space;
    }
    AppendMove(out, screen, row, 1);
    out.append(rest.substr(0, take));
    screen.cursorRow = 0;  // the column after the text is not tracked
    rest.remove_prefix(take);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  return out;
}

}  // namespace

int NearestPaletteIndex(Rgb colour) {
  const auto nearestLevel = [](int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
      if (std::abs(kCubeLevels[i] - value) < std::abs(kCubeLevels[best] - value)) best = i;
    }
    return best;
  };
  const int r = nearestLevel(colour.red), g = nearestLevel(colour.green), b = nearestLevel(colour.blue);
  const int cubeIndex = 16 + 36 * r + 6 * g + b;
  const int cubeDistance = Distance(colour, {static_cast<uint8_t>(kCubeLevels[r]), static_cast<uint8_t>(kCubeLevels[g]),
                                             static_cast<uint8_t>(kCubeLevels[b])});
  const int average = (colour.red + colour.green + colour.blue) / 3;
  const int greyStep = std::clamp((average - 8 + 5) / 10, 0, 23);
  const auto grey = static_cast<uint8_t>(8 + 10 * greyStep);
  return Distance(colour, {grey, grey, grey}) < cubeDistance ? 232 + greyStep : cubeIndex;
}

int NearestAnsiColour(Rgb colour, bool backgroundOnly) {
  int best = 0;
  for (int code = 1; code < (backgroundOnly ? 8 : 16); ++code) {
    if (Distance(colour, kStandardColours[code]) < Distance(colour, kStandardColours[best])) best = code;
  }
  return best;
}

int AnsiColourOfTextColour(int textColour) {
  return (textColour & 0x0A) | ((textColour & 1) << 2) | ((textColour >> 2) & 1);
}

TerminalScreen NewTerminalScreen(const TerminalFeatures& features, int rows, int columns) {
  TerminalScreen screen;
  screen.features = features;
  ResizeTerminalScreen(screen, rows, columns);
  return screen;
}

void ResizeTerminalScreen(TerminalScreen& screen, int rows, int columns) {
  screen.rows = rows;
  screen.columns = columns;
  ForgetTerminalScreen(screen);
}

void ForgetTerminalScreen(TerminalScreen& screen) {
  screen.drawn = false;
  screen.noticeShown = false;
  screen.darkCleared = false;
  screen.cursorShown = -1;
  screen.cursorRow = 0;
  screen.cursorColumn = 0;
  screen.wrapPending = false;
  screen.paletteShown.fill(-1);
}

bool TerminalTooSmall(const TerminalScreen& screen) {
  return screen.rows < kSmallestRows || screen.columns < kScreenColumns;
}

std::string RenderFrame(TerminalScreen& screen, const Frame& frame) {
  if (TerminalTooSmall(screen)) {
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
    screen.rowSettled.fill(false);
    screen.wantedKnown.fill(false);
    screen.drawn = true;
    screen.noticeShown = false;
    screen.darkCleared = false;
  }
  const TerminalFeatures& features = screen.features;
  const int shownRows = std::min(kScreenRows, screen.rows);
  Looks& wanted = screen.wanted;
  WorkOutWanted(screen, frame, shownRows);
  // Rows the terminal does not have are never drawn.
  for (int cell = shownRows * kScreenColumns; cell < kCells; ++cell) wanted[cell] = screen.cells[cell];

  const bool indexed = features.depth == ColourDepth::kIndexed16;
  const bool dark = IsDark(features, wanted, shownRows, frame);
  if (dark && !screen.darkCleared) ClearInTheDark(out, screen, wanted);
  if (!dark) screen.darkCleared = false;
  // With the palette black, cells drawn in palette indices cannot be seen
  // yet; they go out with the first frame that shows them.
  if (!(dark && indexed)) {
    int shiftHint = 0;
    for (int row = 1; row <= shownRows; ++row) {
      if (screen.rowSettled[row - 1]) continue;
      if (features.editCharacters && !features.plainAnsi) {
        const int shift = ShiftRow(out, screen, wanted, row, shiftHint);
        if (shift != 0) shiftHint = shift;
      }
      DrawRow(out, screen, wanted, row);
      screen.rowSettled[row - 1] = true;
    }
  }
  if (indexed) UpdatePalette(out, screen, wanted, frame);
  PlaceCursor(out, screen, frame);
  if (features.synchronizedOutput && out.size() >= kSynchronizedFrameBytes) {
    out = "\x1b[?2026h" + out + "\x1b[?2026l";
  }
  return out;
}

std::string TerminalStartBytes(const TerminalFeatures& features) {
  std::string out;
  if (features.bracketedPaste) out += "\x1b[?2004h";
  if (features.disambiguateKeys) out += kKeyboardProtocolPush;
  if (features.userCursorStyle >= 0) out += "\x1b[3 q";  // blinking underline, the PC's cursor
  out += "\x1b[?25l";
  return out;
}

std::string TerminalResetBytes(const TerminalFeatures& features) {
  std::string out = "\x1b[0m";
  if (features.synchronizedOutput) out += "\x1b[?2026l";
  if (features.bracketedPaste) out += "\x1b[?2004l";
  if (features.depth == ColourDepth::kIndexed16) out += PaletteResetBytes(features.palette, features.paletteBase);
  if (features.userCursorStyle >= 0) {
    out += "\x1b[";
    AppendNumber(out, features.userCursorStyle);
    out += " q";
  }
  out += "\x1b[?25h";
  return out;
}
