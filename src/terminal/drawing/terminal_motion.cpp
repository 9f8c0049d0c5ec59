// Cursor moves: of the ways there (an absolute move; a vertical step, then
// CR, backspaces, CHA or a forward move), the shortest in bytes.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "terminal/drawing/terminal_encoding.h"

namespace {

std::string Absolute(int row, int column) {
  std::string move = "\x1b[";
  if (row != 1 || column != 1) AppendNumber(move, row);
  if (column != 1) {
    move += ';';
    AppendNumber(move, column);
  }
  move += 'H';
  return move;
}

std::string Vertical(int from, int to) {
  if (to > from) return Step(to - from, 'B');
  if (to < from) return Step(from - to, 'A');
  return {};
}

std::string Horizontal(const TerminalScreen& screen, int from, int to) {
  if (to == from) return {};
  if (to == 1) return "\r";
  std::string best;
  if (to > from) {
    best = Step(to - from, 'C');
  } else {
    best = Step(from - to, 'D');
    if (from - to <= 3) best = std::string(static_cast<size_t>(from - to), '\b');
  }
  if (!screen.features.plainAnsi) {
    std::string absolute = "\x1b[";
    AppendNumber(absolute, to);
    absolute += 'G';
    if (absolute.size() < best.size()) best = absolute;
  }
  std::string fromStart = "\r";
  fromStart += Step(to - 1, 'C');
  if (fromStart.size() < best.size()) best = fromStart;
  return best;
}

// The lengths of the pieces above, worked out without writing them: a
// frame weighs many moves and writes only the shortest.
size_t Digits(int value) { return value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 4 + (value >= 10000); }

size_t StepLength(int count) { return 3 + (count != 1 ? Digits(count) : 0); }

size_t AbsoluteLength(int row, int column) {
  size_t length = 3;
  if (row != 1 || column != 1) length += Digits(row);
  if (column != 1) length += 1 + Digits(column);
  return length;
}

size_t VerticalLength(int from, int to) { return to == from ? 0 : StepLength(std::abs(to - from)); }

size_t HorizontalLength(const TerminalScreen& screen, int from, int to) {
  if (to == from) return 0;
  if (to == 1) return 1;
  size_t best = to > from ? StepLength(to - from) : from - to <= 3 ? static_cast<size_t>(from - to) : StepLength(from - to);
  if (!screen.features.plainAnsi) best = std::min(best, 3 + Digits(to));
  return std::min(best, 1 + StepLength(to - 1));
}

}  // namespace

void AppendMove(std::string& out, TerminalScreen& screen, int row, int column) {
  const bool known = screen.cursorRow > 0 && screen.cursorColumn > 0;
  if (known && !screen.wrapPending && screen.cursorRow == row && screen.cursorColumn == column) return;
  bool relative = false;
  if (known) {
    // After column 80 the terminal waits to wrap: CR is the one safe relative step.
    const int fromColumn = screen.wrapPending ? 1 : screen.cursorColumn;
    const size_t length = (screen.wrapPending ? 1 : 0) + VerticalLength(screen.cursorRow, row) +
                          HorizontalLength(screen, fromColumn, column);
    relative = length < AbsoluteLength(row, column);
    if (relative) {
      if (screen.wrapPending) out += '\r';
      out += Vertical(screen.cursorRow, row);
      out += Horizontal(screen, fromColumn, column);
    }
  }
  if (!relative) out += Absolute(row, column);
  screen.cursorRow = row;
  screen.cursorColumn = column;
  screen.wrapPending = false;
}
