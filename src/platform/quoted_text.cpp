/*
 * Walks at most maxShown bytes; a value of exactly maxShown bytes is shown whole, without the
 * "...".
 */
#include "platform/quoted_text.h"

std::string QuotedText(std::string_view value, size_t maxShown) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown = "\"";
  for (size_t i = 0; i < value.size() && i < maxShown; ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      shown += static_cast<char>(byte);
    } else {
      shown += "\\x";
      // High nibble, then low nibble: byte 0x1B becomes \x1B and a quote becomes \x22.
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    }
  }
  shown += value.size() > maxShown ? "...\"" : "\"";
  return shown;
}
