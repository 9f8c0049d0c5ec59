/*
 * Compares terminal cells by how they look. Plain first turns any glyph drawn in its own
 * background colour into a blank and clears the unseen foreground and blink of blanks. Quarters
 * then reduces blanks and the five block glyphs to the colours of their four quarters, so
 * different glyph and colour pairs that paint the same picture compare equal in SameSight and get
 * equal keys from SightKey.
 */
#include "support/cell_sight.h"

namespace {

bool IsBlank(char32_t glyph) { return glyph == U' ' || glyph == U'\u00A0' || glyph == 0; }

CellSight Plain(CellSight cell) {
  // U+00A0 and NUL count as blanks too, and all of them become a plain space.
  if (!IsBlank(cell.glyph) && cell.fg == cell.bg) cell.glyph = U' ';
  if (IsBlank(cell.glyph)) {
    cell.glyph = U' ';
    cell.fg = 0;
    cell.blink = false;
  }
  return cell;
}

// The colours of the four quarters of a shape (top left, top right, bottom
// left, bottom right); false for other glyphs and blinking ones.
bool Quarters(const CellSight& cell, int32_t q[4]) {
  const auto set = [&q](int32_t a, int32_t b, int32_t c, int32_t d) {
    q[0] = a, q[1] = b, q[2] = c, q[3] = d;
    return true;
  };
  if (cell.glyph == U' ') return set(cell.bg, cell.bg, cell.bg, cell.bg);
  // Blinking blocks are not reduced to quarters, so they match only the same glyph, colours and
  // blink.
  if (cell.blink) return false;
  switch (cell.glyph) {
    case U'\u2588': return set(cell.fg, cell.fg, cell.fg, cell.fg);
    // E.g. an upper half with fg 1, bg 2 gives [1,1,2,2], the same as a lower half with fg 2, bg
    // 1.
    case U'\u2580': return set(cell.fg, cell.fg, cell.bg, cell.bg);
    case U'\u2584': return set(cell.bg, cell.bg, cell.fg, cell.fg);
    case U'\u258C': return set(cell.fg, cell.bg, cell.fg, cell.bg);
    case U'\u2590': return set(cell.bg, cell.fg, cell.bg, cell.fg);
    default: return false;
  }
}

}  // namespace

bool SameSight(const CellSight& shownCell, const CellSight& wantedCell) {
  const CellSight shown = Plain(shownCell), wanted = Plain(wantedCell);
  int32_t a[4], b[4];
  // Quarters are compared only when both cells are shapes. A shape against any other glyph falls
  // through to the exact comparison.
  if (Quarters(shown, a) && Quarters(wanted, b)) {
    for (int i = 0; i < 4; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  return shown.glyph == wanted.glyph && shown.fg == wanted.fg && shown.bg == wanted.bg && shown.blink == wanted.blink;
}

std::string SightKey(const CellSight& original) {
  const CellSight cell = Plain(original);
  std::string key;
  int32_t q[4];
  if (Quarters(cell, q)) {
    key += '[';
    for (int i = 0; i < 4; ++i) {
      key += std::to_string(q[i]);
      key += i < 3 ? ',' : ']';
    }
    return key;
  }
  // Non-shapes are keyed as codepoint:fg/bg, with * for blink. E.g. 'A' in fg 7 on bg 0 gives
  // 65:7/0.
  key += std::to_string(static_cast<uint32_t>(cell.glyph));
  key += ':';
  key += std::to_string(cell.fg);
  key += '/';
  key += std::to_string(cell.bg);
  if (cell.blink) key += '*';
  return key;
}
