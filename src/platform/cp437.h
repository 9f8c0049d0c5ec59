// Code page 437: the PC's character set, byte by byte to Unicode and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The Unicode code point of the glyph the PC shows for the byte. Byte 0 and
// 255 show as blanks; bytes 1-31 and 127 show their graphic glyphs.
char32_t Cp437ToUnicode(uint8_t byte);

// The byte whose glyph is the code point, or -1 when code page 437 has none.
// Only the printable glyphs map back (32-255): the graphic glyphs of the
// control bytes are not typed text.
int UnicodeToCp437(char32_t codePoint);

// One UTF-8 character at the front of a text, in its shortest form only:
// overlong forms, surrogates and values above U+10FFFF are no character.
// length 0: the text ends inside the character (more bytes may still come).
// codePoint -1: the bytes are no character; length says how many to drop
// before reading on.
struct Utf8Character {
  size_t length;
  int32_t codePoint;
};
Utf8Character NextUtf8Character(std::string_view text);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);

// Converts UTF-8 text (as written in this program's sources) to code page
// 437 bytes; characters with no code page 437 form are dropped.
std::string Utf8ToCp437(std::string_view utf8);

// Converts code page 437 bytes to UTF-8, glyph by glyph.
std::string Cp437ToUtf8(std::string_view cp437);
