// Blanks and block glyphs are shapes of colour: a blank is its background,
// a full block its foreground, a half block two colours, top and bottom or
// left and right. Two looks with the same colours in the same places look
// the same however they were drawn, so a cell may be drawn the way that
// needs no change of the pen: an upper half block as a lower one with the
// colours swapped. A full block goes out as a blank on its colour, which
// fills the cell to its last pixel whatever the font.
#include "terminal/drawing/terminal_encoding.h"

namespace {

constexpr char32_t kUpperHalf = U'\u2580';
constexpr char32_t kLowerHalf = U'\u2584';
constexpr char32_t kLeftHalf = U'\u258C';
constexpr char32_t kRightHalf = U'\u2590';

// The colours of the four quarters (top left, top right, bottom left,
// bottom right) of a shape; false for a glyph that is no shape, or a
// blinking one (its foreground blinks, its background does not).
bool Quarters(const CellLook& look, int32_t quarters[4]) {
  const int32_t fg = look.foreground, bg = look.background;
  if (HasNoForeground(look.glyph)) {
    quarters[0] = quarters[1] = quarters[2] = quarters[3] = bg;
    return true;
  }
  if (look.blink != 0) return false;
  const auto set = [&quarters](int32_t a, int32_t b, int32_t c, int32_t d) {
    quarters[0] = a;
    quarters[1] = b;
    quarters[2] = c;
    quarters[3] = d;
    return true;
  };
  switch (look.glyph) {
    case kFullBlock: return set(fg, fg, fg, fg);
    case kUpperHalf: return set(fg, fg, bg, bg);
    case kLowerHalf: return set(bg, bg, fg, fg);
    case kLeftHalf: return set(fg, bg, fg, bg);
    case kRightHalf: return set(bg, fg, bg, fg);
    default: return false;
  }
}

CellLook Shape(char32_t glyph, int32_t fg, int32_t bg) { return CellLook{glyph, fg, bg, 0}; }

}  // namespace

bool CanBeBackground(const TerminalFeatures& features, int32_t code) {
  const bool sixteen = features.depth == ColourDepth::kAnsi16 || features.depth == ColourDepth::kIndexed16;
  return !sixteen || code < 8 || !features.plainAnsi;
}

bool LooksSame(const CellLook& shown, const CellLook& wanted) {
  int32_t a[4], b[4];
  if (Quarters(shown, a) && Quarters(wanted, b)) {
    for (int i = 0; i < 4; ++i) {
      // A quarter whose colour does not matter (kAnyColour) never stands
      // for a colour that is wanted.
      if (a[i] != b[i] || b[i] < 0) return false;
    }
    return true;
  }
  if (shown.glyph != wanted.glyph) return false;
  if (wanted.background != kAnyColour && shown.background != wanted.background) return false;
  if (!HasNoForeground(wanted.glyph) && (shown.foreground != wanted.foreground || shown.blink != wanted.blink)) {
    return false;
  }
  return true;
}

LookKey KeyOf(const CellLook& look) {
  LookKey key;
  if (Quarters(look, key.parts) && key.parts[0] >= 0) return key;
  // Not a shape: the glyph (marked apart from any colour) and what shows of it.
  key.parts[0] = -3 - static_cast<int32_t>(look.glyph);
  key.parts[1] = HasNoForeground(look.glyph) ? 0 : look.foreground;
  key.parts[2] = look.background;
  key.parts[3] = HasNoForeground(look.glyph) ? 0 : look.blink;
  return key;
}

int Renditions(const CellLook& wanted, const TerminalFeatures& features, CellLook out[2]) {
  int32_t q[4];
  int count = 0;
  const auto add = [&](const CellLook& look) {
    if (look.background < 0 || CanBeBackground(features, look.background)) out[count++] = look;
  };
  if (!Quarters(wanted, q) || q[0] < 0) {
    out[0] = wanted;
    return 1;
  }
  if (q[0] == q[1] && q[1] == q[2] && q[2] == q[3]) {
    // A block glyph need not fill its cell to the last pixel row: a blank
    // on the colour does. Only a colour no background can have (a bright
    // one in plain ANSI) is left to the glyph.
    add(Shape(kBlank, kAnyColour, q[0]));
    if (count == 0) add(Shape(kFullBlock, q[0], kAnyColour));
  } else if (q[0] == q[1] && q[2] == q[3]) {
    // The lower half first, taken where it costs no more: fonts leave the
    // upper half's top pixel row part-blended, while the background fills
    // the cell's top edge exactly. (BBS terminals draw code page 437 from
    // bitmap fonts, where either fills its cell.)
    const CellLook lower = Shape(kLowerHalf, q[2], q[0]), upper = Shape(kUpperHalf, q[0], q[2]);
    add(features.plainAnsi ? upper : lower);
    add(features.plainAnsi ? lower : upper);
  } else {
    add(Shape(kLeftHalf, q[0], q[1]));
    add(Shape(kRightHalf, q[1], q[0]));
  }
  if (count == 0) out[count++] = wanted;
  return count;
}
