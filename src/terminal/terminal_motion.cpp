// Cursor moves: of the ways there (an absolute move; a vertical step, then
// CR, backspaces, CHA or a forward move), the shortest in bytes.
#include <string>

#include "terminal/terminal_encoding.h"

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

}  // namespace

void AppendMove(std::string& out, TerminalScreen& screen, int row, int column) {
  const bool known = screen.cursorRow > 0 && screen.cursorColumn > 0;
  if (known && !screen.wrapPending && screen.cursorRow == row && screen.cursorColumn == column) return;
  std::string best = Absolute(row, column);
  if (known) {
    // After column 80 the terminal waits to wrap: CR is the one safe relative step.
    const int fromColumn = screen.wrapPending ? 1 : screen.cursorColumn;
    std::string relative = screen.wrapPending ? "\r" : "";
    relative += Vertical(screen.cursorRow, row);
    relative += Horizontal(screen, fromColumn, column);
    if (relative.size() < best.size()) best = relative;
  }
  out += best;
  screen.cursorRow = row;
  screen.cursorColumn = column;
  screen.wrapPending = false;
}
