/*
 * Converts between code page 437 bytes and Unicode through one 256-entry glyph table, and reads
 * and writes UTF-8 for these conversions. Cp437ToUnicode indexes the table directly, while
 * UnicodeToCp437 searches it from code point back to byte. NextUtf8Character checks one character
 * against the lead-byte table, and Utf8ToCp437 walks a text with it, so malformed, cut-off and
 * unmappable characters drop out instead of becoming bytes. Cp437ToUtf8 goes the other way without
 * loss, since every byte has a glyph.
 */
#include "platform/cp437.h"

#include <array>

namespace {

// Indexed by the byte itself, with 256 entries, so every uint8_t value has a glyph and the lookup
// needs no bounds check.
constexpr std::array<char16_t, 256> kGlyphs = {
    // 0-31: the graphic glyphs of the control bytes
    u' ', u'☺', u'☻', u'♥', u'♦', u'♣', u'♠', u'•', u'◘', u'○', u'◙', u'♂', u'♀', u'♪', u'♫', u'☼',
    u'►', u'◄', u'↕', u'‼', u'¶', u'§', u'▬', u'↨', u'↑', u'↓', u'→', u'←', u'∟', u'↔', u'▲', u'▼',
    // 32-127
    u' ', u'!', u'"', u'#', u'$', u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    u'@', u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O',
    u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z', u'[', u'\\', u']', u'^', u'_',
    u'`', u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o',
    u'p', u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', u'{', u'|', u'}', u'~', u'⌂',
    // 128-255
    u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä', u'Å',
    u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û', u'ù', u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥', u'₧', u'ƒ',
    u'á', u'í', u'ó', u'ú', u'ñ', u'Ñ', u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼', u'¡', u'«', u'»',
    u'░', u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐',
    u'└', u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'╧',
    u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘', u'┌', u'█', u'▄', u'▌', u'▐', u'▀',
    u'α', u'ß', u'Γ', u'π', u'Σ', u'σ', u'µ', u'τ', u'Φ', u'Θ', u'Ω', u'δ', u'∞', u'φ', u'ε', u'∩',
    u'≡', u'±', u'≥', u'≤', u'⌠', u'⌡', u'÷', u'≈', u'°', u'∙', u'·', u'√', u'ⁿ', u'²', u'■', u'\u00A0',
};

// Well-formed UTF-8: the lead byte fixes the length and the range of the
// byte after it, which rules out longer forms of shorter characters (E0 80 AF
// for "/"), the surrogates U+D800-DFFF (ED A0-BF) and anything above
// U+10FFFF (F4 90 and up). The leads C0, C1 and F5-FF start no character.
struct Utf8Lead {
  uint8_t first, last;
  size_t length;
  uint8_t secondLow, secondHigh;
};

// The lead ranges do not overlap, so at most one entry matches a byte; secondLow and secondHigh
// bound only the byte after the lead, and every later byte must be 80-BF.
constexpr Utf8Lead kUtf8Leads[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) { return kGlyphs[byte]; }

int UnicodeToCp437(char32_t codePoint) {
  // Printable ASCII sits at its own index in the table, so it maps to itself. Anything else is
  // searched from 127 up with the first match winning, so the glyphs at 0-31 are never returned.
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<int>(codePoint);
  for (int byte = 0x7F; byte < 256; ++byte) {
    if (kGlyphs[byte] == codePoint) return byte;
  }
  return -1;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

Utf8Character NextUtf8Character(std::string_view text) {
  // The text must not be empty, because the lead is read unchecked.
  const auto lead = static_cast<uint8_t>(text[0]);
  if (lead < 0x80) return {1, lead};
  const Utf8Lead* form = nullptr;
  for (const Utf8Lead& candidate : kUtf8Leads) {
    if (lead >= candidate.first && lead <= candidate.last) form = &candidate;
  }
  if (form == nullptr) return {1, -1};
  // Keeps the payload bits of the lead: 0x7F >> length leaves 5 bits for two-byte forms, 4 for
  // three and 3 for four. Example: C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9, which is é.
  int32_t codePoint = lead & (0x7F >> form->length);
  for (size_t k = 1; k < form->length; ++k) {
    // Bytes that are present are checked before the text runs out, so a bad byte is reported even
    // in a short text; only a valid prefix that stops early gives length 0.
    if (k >= text.size()) return {0, -1};
    const auto next = static_cast<uint8_t>(text[k]);
    const uint8_t low = k == 1 ? form->secondLow : 0x80;
    const uint8_t high = k == 1 ? form->secondHigh : 0xBF;
    // Example: E2 82 41 fails at k = 2 and drops E2 82, so 41 is read next as 'A'.
    if (next < low || next > high) return {k, -1};  // no character: drop what came, keep the rest
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  return {form->length, codePoint};
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    const Utf8Character character = NextUtf8Character(utf8);
    // Every other result has a length of at least 1, so the loop always advances.
    if (character.length == 0) break;  // cut off at the end
    // Malformed bytes and characters with no byte are both skipped, while the length still moves
    // past them.
    if (character.codePoint >= 0) {
      const int byte = UnicodeToCp437(static_cast<char32_t>(character.codePoint));
      if (byte >= 0) out += static_cast<char>(byte);
    }
    utf8.remove_prefix(character.length);
  }
  return out;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(c)));
  return out;
}
