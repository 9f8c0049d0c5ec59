/*
 * Writes a text across one row of the frame's cells, two bytes a cell: the character, then the
 * attribute.
 */
#include "platform/idle_warning.h"

namespace {

// Bright white on black, as the end line.
constexpr uint8_t kWarningAttribute = 0x0F;

}  // namespace

void OverlayRowWarning(Frame& frame, std::string_view text, int row) {
  if (row < 1 || row > kScreenRows) return;
  uint8_t* cells = frame.cells.data() + (row - 1) * kScreenColumns * 2;
  for (int column = 0; column < kScreenColumns; ++column) {
    const size_t at = static_cast<size_t>(column);
    // Text past the last column is cut off, and shorter text leaves blanks.
    cells[2 * column] = at < text.size() ? static_cast<uint8_t>(text[at]) : ' ';
    cells[2 * column + 1] = kWarningAttribute;
  }
}
