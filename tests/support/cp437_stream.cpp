/*
 * Converts a code page 437 byte stream to UTF-8 one byte at a time, mapping glyph bytes and
 * passing control bytes unchanged.
 */
#include "support/cp437_stream.h"

#include <cstdint>

#include "platform/cp437.h"

std::string Cp437StreamToUtf8(std::string_view bytes) {
  std::string utf8;
  utf8.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) {
      utf8 += c;
    } else {
      AppendUtf8(utf8, Cp437ToUnicode(byte));
    }
  }
  return utf8;
}
