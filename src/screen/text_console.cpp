/*
 * Keeps the run's single console in memory and changes it. Each cell is a character byte followed
 * by an attribute byte. Printing moves the column to 81 to mark a pending wrap, which the next
 * character, a Locate move or a line end resolves. Line ends scroll only rows 1-24, and
 * ClearScreen blanks only those rows, so row 25 keeps what was poked or printed there.
 * Out-of-range arguments end the program through FailProgram with an illegal function call.
 */
#include "screen/text_console.h"

#include <algorithm>

#include "screen/failure_table.h"

namespace {

TextConsole console;

// The system's cursor vanishes at the first ClearScreen, Locate or PrintText.
void TakeOverCursor() {
  if (!console.cursorTakenOver) {
    console.cursorTakenOver = true;
    console.cursorVisible = false;
  }
}

// For example, row 2, column 3 gives 2 * (80 + 2) = 164 for the character byte; its attribute is
// byte 165.
int CellOffset(int row, int column) { return 2 * (kScreenColumns * (row - 1) + (column - 1)); }

void BlankRow(int row, uint8_t attribute) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    console.cells[CellOffset(row, column)] = ' ';
    console.cells[CellOffset(row, column) + 1] = attribute;
  }
}

// Column 1 of the next row; on rows 24 and 25, rows 1-24 scroll up instead.
void LineEnd() {
  console.column = 1;
  // From row 24 or 25, rows 2-24 move up one row, row 24 is blanked in the current colour, and the
  // text goes on at row 24.
  if (console.row >= 24) {
    const int rowBytes = 2 * kScreenColumns;
    std::copy(console.cells.begin() + rowBytes, console.cells.begin() + 24 * rowBytes,
              console.cells.begin());
    BlankRow(24, CurrentAttribute());
    console.row = 24;
  } else {
    ++console.row;
  }
}

}  // namespace

TextConsole& Console() { return console; }

void ResetConsole() {
  console = TextConsole{};
  for (int row = 1; row <= kScreenRows; ++row) BlankRow(row, 7);
}

uint8_t CurrentAttribute() {
  // Foreground 20 on background 1 gives 4 | 16 | 128 = 0x94. Foreground bit 16 becomes the blink
  // bit 7, and only the low three background bits are kept.
  return static_cast<uint8_t>((console.foreground & 15) | ((console.background & 7) << 4) |
                              ((console.foreground & 16) << 3));
}

void SetColor(int foreground, std::optional<int> background) {
  if (foreground < 0 || foreground > 31) FailProgram(kIllegalFunctionCall);
  if (background && (*background < 0 || *background > 15)) FailProgram(kIllegalFunctionCall);
  console.foreground = static_cast<int16_t>(foreground);
  if (background) console.background = static_cast<int16_t>(*background);
}

void Locate(std::optional<int> row, std::optional<int> column, std::optional<int> cursorVisible) {
  if (row && (*row < 1 || *row > kScreenRows)) FailProgram(kIllegalFunctionCall);
  if (column && (*column < 1 || *column > kScreenColumns)) FailProgram(kIllegalFunctionCall);
  if (cursorVisible && *cursorVisible != 0 && *cursorVisible != 1) FailProgram(kIllegalFunctionCall);
  TakeOverCursor();
  if (row || column) {
    // With a wrap pending, Locate with only a row puts the text at column 1 of that row.
    if (console.column == kWrapPendingColumn) console.column = 1;  // moving ends a pending wrap
    if (row) console.row = static_cast<int16_t>(*row);
    if (column) console.column = static_cast<int16_t>(*column);
  }
  if (cursorVisible) console.cursorVisible = *cursorVisible == 1;
}

void PrintText(std::string_view text, bool lineEnd) {
  TakeOverCursor();
  const int roomLeft = kScreenColumns - (console.column - 1);
  // A text that will not fit in what is left of the row starts on a new row, unless it is already
  // at column 1. A text longer than 80 then wraps character by character.
  if (console.column != 1 && static_cast<int>(text.size()) > roomLeft) LineEnd();
  const uint8_t attribute = CurrentAttribute();
  for (char byte : text) {
    // The wrap waits for the next character, so a text ending at column 80 leaves column 81
    // pending instead of scrolling.
    if (console.column == kWrapPendingColumn) LineEnd();
    const int offset = CellOffset(console.row, console.column);
    console.cells[offset] = static_cast<uint8_t>(byte);
    console.cells[offset + 1] = attribute;
    ++console.column;
  }
  if (lineEnd) LineEnd();
}

void ClearScreen() {
  TakeOverCursor();
  for (int row = 1; row <= 24; ++row) BlankRow(row, CurrentAttribute());
  console.row = 1;
  console.column = 1;
}

int CursorColumn() { return console.column == kWrapPendingColumn ? 1 : console.column; }

// With a wrap pending, this reports where the next character will go: the next row, or row 24 when
// that line end would scroll.
int CursorRow() {
  if (console.column != kWrapPendingColumn) return console.row;
  return console.row >= 24 ? 24 : console.row + 1;
}

void PokeScreenByte(int offset, int value) {
  // The offset counts bytes, not cells: an even offset is a character and an odd one an attribute.
  if (offset < 0 || offset >= kScreenBytes) FailProgram(kIllegalFunctionCall);
  console.cells[offset] = static_cast<uint8_t>(value & 0xFF);
}

namespace {
// The console holds a blank screen from program start on.
const bool consoleReady = (ResetConsole(), true);
}  // namespace
