/*
 * Plays sample bytes through a small ANSI interpreter into an ArtGrid, and packs that grid into
 * the block the browser reads. InterpretArt takes the width and iCE colours from the SAUCE record.
 * It then feeds each byte of ArtContent through a three-state machine: text goes to PlayText, ESC
 * waits for '[', and a CSI collects numbers until its final byte runs RunCsi. Everything writes to
 * one Player holding the cursor, the saved cursor, the Pen and an erase budget that all erases
 * share. The grid grows a row at a time as cells are written or erased.
 */
#include "web/ansi_art.h"

#include <algorithm>
#include <utility>

#include "platform/vga.h"

namespace {

// ANSI numbers its colours red, green, blue as bits 0-2; the VGA blue,
// green, red.
constexpr int kVgaColourOfAnsi[] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint8_t kBlank = 0x20;
constexpr int kTabStop = 8;

// What SGR sets, kept apart so that bold, blink and reverse can be undone.
struct Pen {
  // Bold and blink live outside the colours, so 22 and 25 clear them without undoing a bright
  // colour chosen by 90-97 or 100-107.
  int foreground = kArtDefaultAttribute & 0x0F;  // 0-15: 8-15 from 90-97
  int background = 0;                            // 0-15: 8-15 from 100-107
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// Reverse swaps the colours and leaves the intensity and blink bits where
// they are, as the PC's ANSI driver does.
uint8_t AttributeOf(const Pen& pen) {
  // Example: foreground 7 with bold, background 1 and reverse gives 15 and 1. The swap then gives
  // foreground 9 and background 7, which is attribute 79h.
  int foreground = pen.foreground | (pen.bold ? 8 : 0);
  int background = pen.background | (pen.blink ? 8 : 0);
  if (pen.reverse) {
    const int swapped = (foreground & 8) | (background & 7);
    background = (background & 8) | (foreground & 7);
    foreground = swapped;
  }
  return static_cast<uint8_t>(foreground | (background << 4));
}

void SetGraphics(Pen& pen, int code) {
  // 0 brings back light grey on black with no bold, blink or reverse; codes not listed here change
  // nothing.
  if (code == 0) pen = Pen{};
  else if (code == 1) pen.bold = true;
  else if (code == 22) pen.bold = false;
  else if (code == 5 || code == 6) pen.blink = true;
  else if (code == 25) pen.blink = false;
  else if (code == 7) pen.reverse = true;
  else if (code == 27) pen.reverse = false;
  else if (code >= 30 && code <= 37) pen.foreground = kVgaColourOfAnsi[code - 30];
  else if (code == 39) pen.foreground = Pen{}.foreground;
  else if (code >= 40 && code <= 47) pen.background = kVgaColourOfAnsi[code - 40];
  else if (code == 49) pen.background = Pen{}.background;
  else if (code >= 90 && code <= 97) pen.foreground = 8 + kVgaColourOfAnsi[code - 90];
  else if (code >= 100 && code <= 107) pen.background = 8 + kVgaColourOfAnsi[code - 100];
}

// A control sequence read so far: its numbers (none given reads as 0).
struct Csi {
  std::array<int, kMaxCsiParameters> numbers{};
  int count = 0;    // numbers finished
  int number = 0;   // the one being read
  bool ignored = false;  // a private marker or an intermediate byte
};

struct Player {
  ArtGrid grid;
  int row = 0;     // 0..kMaxArtRows; at kMaxArtRows nothing is drawn
  int column = 0;  // 0..width-1
  int savedRow = 0;
  int savedColumn = 0;
  Pen pen;
  int64_t eraseBudget = kMaxErasedCells;
};

// Rows up to `rows`, blank, light grey on black.
void Grow(Player& player, int rows) {
  ArtGrid& grid = player.grid;
  if (rows <= grid.rows) return;
  // Each new cell appends two bytes, so cells stays at 2 x width x rows. At width 80, growing from
  // 3 rows to 5 adds 160 cells, or 320 bytes.
  for (int cell = grid.rows * grid.width; cell < rows * grid.width; ++cell) {
    grid.cells.push_back(kBlank);
    grid.cells.push_back(kArtDefaultAttribute);
  }
  grid.rows = rows;
}

void Put(Player& player, uint8_t character) {
  // At row kMaxArtRows the cursor still moves but nothing is stored, which keeps the grid bounded
  // however much text follows.
  if (player.row < kMaxArtRows) {
    Grow(player, player.row + 1);
    const size_t at = (static_cast<size_t>(player.row) * player.grid.width + player.column) * 2;
    player.grid.cells[at] = character;
    player.grid.cells[at + 1] = AttributeOf(player.pen);
  }
  // The wrap comes right after the last column is written: at width 80, column 79 moves to column
  // 0 of the next row.
  if (++player.column == player.grid.width) {
    player.column = 0;
    player.row = std::min(player.row + 1, kMaxArtRows);
  }
}

// Blanks the cells from `first` up to `end` (indices row by row) in the
// current attribute, the rows they lie in made first.
void Erase(Player& player, int64_t first, int64_t end) {
  const int width = player.grid.width;
  // Clamped so that no erase makes row kMaxArtRows. An erase larger than the budget left is
  // skipped whole, not clipped.
  end = std::min(end, int64_t{kMaxArtRows} * width);
  if (end <= first || end - first > player.eraseBudget) return;
  player.eraseBudget -= end - first;
  Grow(player, static_cast<int>((end - 1) / width) + 1);
  const uint8_t attribute = AttributeOf(player.pen);
  for (int64_t cell = first; cell < end; ++cell) {
    player.grid.cells[2 * cell] = kBlank;
    player.grid.cells[2 * cell + 1] = attribute;
  }
}

void EraseInDisplay(Player& player, int how) {
  const int64_t width = player.grid.width;
  const int64_t cursor = player.row * width + player.column;
  // Erasing below always reaches the end of the cursor's own row, so ESC[J on a row not yet
  // written still makes that row.
  const int64_t all = std::max<int64_t>(player.grid.rows * width, (player.row + 1) * width);
  if (how == 0) {
    Erase(player, cursor, all);
  } else if (how == 1) {
    Erase(player, 0, cursor + 1);
  } else if (how == 2) {
    // Blanks only the rows already made; the home move that follows does not add any.
    Erase(player, 0, player.grid.rows * width);
    player.row = 0;
    player.column = 0;
  }
}

void EraseInLine(Player& player, int how) {
  const int64_t width = player.grid.width;
  const int64_t start = player.row * width;
  const int64_t cursor = start + player.column;
  if (how == 0) Erase(player, cursor, start + width);
  else if (how == 1) Erase(player, start, cursor + 1);
  else if (how == 2) Erase(player, start, start + width);
}

void RunCsi(Player& player, const Csi& csi, uint8_t final) {
  // A number is always stored at the final byte, so ESC[A reads first as 0, which gives one step.
  const int first = csi.count > 0 ? csi.numbers[0] : 0;
  const int second = csi.count > 1 ? csi.numbers[1] : 0;
  const int steps = std::max(first, 1);
  const int lastColumn = player.grid.width - 1;
  switch (final) {
    case 'A': player.row = std::max(player.row - steps, 0); break;
    case 'B': player.row = std::min(player.row + steps, kMaxArtRows); break;
    case 'C': player.column = std::min(player.column + steps, lastColumn); break;
    case 'D': player.column = std::max(player.column - steps, 0); break;
    case 'H':
    case 'f':
      // Example: a row of 9999 lands on row 4999, and column 200 at width 80 lands on 79; ESC[H
      // and ESC[0;0H both go to the top left.
      player.row = std::min(std::max(first, 1), kMaxArtRows) - 1;
      player.column = std::min(std::max(second, 1) - 1, lastColumn);
      break;
    case 's':
      player.savedRow = player.row;
      player.savedColumn = player.column;
      break;
    case 'u':
      player.row = player.savedRow;
      player.column = player.savedColumn;
      break;
    case 'J': EraseInDisplay(player, first); break;
    case 'K': EraseInLine(player, first); break;
    case 'm':
      // Each stored number is applied in order: ESC[0;1;33m resets, sets bold, then colour 6,
      // giving attribute 0Eh.
      for (int i = 0; i < csi.count; ++i) SetGraphics(player.pen, csi.numbers[i]);
      break;
    default: break;
  }
}

// A text byte, not inside an escape.
void PlayText(Player& player, uint8_t byte) {
  switch (byte) {
    case '\r': player.column = 0; break;
    case '\n':
      player.column = 0;
      player.row = std::min(player.row + 1, kMaxArtRows);
      break;
    // Column 5 moves to 8 and column 8 to 16; near the right edge the cursor stops at the last
    // column instead of wrapping.
    case '\t': player.column = std::min((player.column / kTabStop + 1) * kTabStop, player.grid.width - 1); break;
    case '\b': player.column = std::max(player.column - 1, 0); break;
    case '\a': break;
    default: Put(player, byte); break;
  }
}

}  // namespace

ArtGrid InterpretArt(std::span<const uint8_t> bytes) {
  Player player;
  SauceRecord record;
  if (ReadSauce(bytes, record)) {
    const int width = SauceDrawingWidth(record);
    // A width outside 1..kMaxArtWidth leaves the default 80, while the iCE colours flag is taken
    // either way.
    if (width >= 1 && width <= kMaxArtWidth) player.grid.width = width;
    player.grid.iceColours = record.iceColours;
  }
  enum class State { kText, kEscape, kCsi } state = State::kText;
  Csi csi;
  for (const uint8_t byte : ArtContent(bytes)) {
    if (state == State::kEscape) {
      // The byte after ESC is always consumed; only '[' opens a CSI, and that CSI starts out
      // empty.
      state = byte == '[' ? State::kCsi : State::kText;
      csi = Csi{};
      continue;
    }
    if (state == State::kCsi) {
      if (byte >= '0' && byte <= '9') {
        // The number is capped at each digit, so a long run of digits cannot overflow an int.
        csi.number = std::min(csi.number * 10 + (byte - '0'), kMaxCsiNumber);
        continue;
      }
      if (byte == ';' || byte == ':') {
        // Numbers beyond kMaxCsiParameters are still read and then dropped.
        if (csi.count < kMaxCsiParameters) csi.numbers[csi.count++] = csi.number;
        csi.number = 0;
        continue;
      }
      // A private marker or intermediate byte only marks the sequence; it is read to its final
      // byte and then not run.
      if ((byte >= '<' && byte <= '?') || (byte >= 0x20 && byte <= 0x2F)) {
        csi.ignored = true;
        continue;
      }
      state = State::kText;
      if (byte >= 0x40 && byte <= 0x7E) {
        if (csi.count < kMaxCsiParameters) csi.numbers[csi.count++] = csi.number;
        if (!csi.ignored) RunCsi(player, csi, byte);
        continue;
      }
      // Not part of a control sequence: the sequence ends unfinished.
    }
    // A byte that broke off a CSI falls through to here, so an ESC among such bytes starts a fresh
    // escape.
    if (byte == 0x1B) state = State::kEscape;
    else PlayText(player, byte);
  }
  return std::move(player.grid);
}

std::vector<uint8_t> EncodeArtGrid(const ArtGrid& grid, const std::array<Rgb, 16>& colours) {
  std::vector<uint8_t> bytes;
  bytes.reserve(kArtHeaderBytes + grid.cells.size());
  // Width and rows are written as little-endian 16-bit values; after the palette, the cells follow
  // unchanged.
  bytes.push_back(static_cast<uint8_t>(grid.width & 0xFF));
  bytes.push_back(static_cast<uint8_t>(grid.width >> 8));
  bytes.push_back(static_cast<uint8_t>(grid.rows & 0xFF));
  bytes.push_back(static_cast<uint8_t>(grid.rows >> 8));
  bytes.push_back(grid.iceColours ? kArtIceColoursFlag : 0);
  for (const Rgb& colour : colours) {
    bytes.push_back(colour.red);
    bytes.push_back(colour.green);
    bytes.push_back(colour.blue);
  }
  bytes.insert(bytes.end(), grid.cells.begin(), grid.cells.end());
  return bytes;
}

std::vector<uint8_t> SampleForBrowser(std::span<const uint8_t> bytes) {
  return EncodeArtGrid(InterpretArt(bytes), PowerOnTextColours());
}
