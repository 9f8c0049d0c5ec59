// Glyphs as bytes: UTF-8, or code page 437 itself for terminals that read
// it (BBS callers, the PC's own character set).
#include <string>

#include "platform/cp437.h"
#include "terminal/drawing/terminal_encoding.h"

namespace {

constexpr char32_t kNoBreakBlank = U'\u00A0';

// Code page 437 draws pictures for the bytes 1-31 and 127, but a terminal
// reads those bytes as controls: they go out as the nearest plain character.
char PlainStandIn(char32_t glyph) {
  switch (glyph) {
    case U'↑': case U'▲': case U'↕': case U'↨': return '^';
    case U'↓': case U'▼': return 'v';
    case U'→': case U'►': return '>';
    case U'←': case U'◄': return '<';
    case U'↔': return '-';
    case U'•': case U'◘': case U'○': case U'◙': return '\xF9';  // the small centred dot
    case U'☺': case U'☻': return 'o';
    case U'♥': case U'♦': case U'♣': case U'♠': return '*';
    case U'‼': return '!';
    default: return '?';
  }
}

}  // namespace

bool HasNoForeground(char32_t glyph) { return glyph == kBlank || glyph == kNoBreakBlank; }

void AppendNumber(std::string& out, int value) {
  // Written digit by digit: every colour and move of every frame passes
  // here, most of them with one to three digits.
  if (value >= 0 && value < 1000) {
    if (value >= 100) out += static_cast<char>('0' + value / 100);
    if (value >= 10) out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
    return;
  }
  char digits[12];
  char* end = digits + sizeof digits;
  char* at = end;
  unsigned magnitude = value < 0 ? 0U - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    *--at = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--at = '-';
  out.append(at, end);
}

std::string Step(int count, char final) {
  std::string step = "\x1b[";
  if (count != 1) AppendNumber(step, count);
  step += final;
  return step;
}

void AppendGlyph(std::string& out, char32_t glyph, OutputCharset charset) {
  if (charset == OutputCharset::kUtf8) {
    AppendUtf8(out, glyph);
    return;
  }
  const int byte = UnicodeToCp437(glyph);
  if (byte >= 32) {
    out += static_cast<char>(byte);
    return;
  }
  out += PlainStandIn(glyph);
}

size_t GlyphLength(char32_t glyph, OutputCharset charset) {
  if (charset == OutputCharset::kCp437) return 1;
  if (glyph < 0x80) return 1;
  if (glyph < 0x800) return 2;
  if (glyph < 0x10000) return 3;
  return 4;
}
