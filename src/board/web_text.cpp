/*
 * Small text conversions for web pages and requests: HTML escaping, UTF-8 repair, percent coding,
 * form fields and cookie lookup. The functions share no state. FormFields builds on
 * PercentDecoded, and ValidUtf8 builds on SequenceLength.
 */
#include "board/web_text.h"

#include <cstdint>

namespace {

// A result of -1 marks a character that is not a hex digit, and PercentDecoded then fails the
// whole text.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the well-formed UTF-8 sequence at the start of bytes, or 0.
size_t SequenceLength(std::string_view bytes) {
  // bytes must not be empty, because the first byte is read without a check; ValidUtf8 calls this
  // only while bytes remain.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char first = byte(0);
  if (first < 0x80) return 1;
  size_t length;
  uint32_t low;
  // 0xC0 and 0xC1 can only start overlong forms, and 0xF5 and above only values past U+10FFFF, so
  // these bytes reach the else branch and give 0.
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    low = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    low = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    low = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  // The lead byte keeps 7 − length payload bits: 0xE2 starting a three-byte sequence gives 0xE2 &
  // 0x0F = 2.
  uint32_t code = first & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), surrogates and values past
  // U+10FFFF.
  if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string ValidUtf8(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const size_t length = SequenceLength(bytes);
    const unsigned char first = static_cast<unsigned char>(bytes[0]);
    // Only one byte is replaced and skipped, so the bytes after it are tried again as a new
    // sequence. C0 controls other than tab, LF and CR are replaced, and so is DEL.
    if (length == 0 || (first < 0x20 && first != '\t' && first != '\n' && first != '\r') || first == 0x7F) {
      out += kReplacement;
      bytes.remove_prefix(1);
      continue;
    }
    out.append(bytes.substr(0, length));
    bytes.remove_prefix(length);
  }
  return out;
}

std::optional<std::string> PercentDecoded(std::string_view text, bool plus) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      // A '%' needs two more characters after it: "a%4" fails, while "a%41" gives "aA".
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // The decoded byte may be any value, zero included.
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (plus && text[i] == '+') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string PercentEncoded(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    // The unsigned copy keeps bytes of 0x80 and above from indexing kHex with a negative value; é
    // (C3 A9) becomes %C3%A9.
    const unsigned char byte = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::optional<std::map<std::string, std::string, std::less<>>> FormFields(std::string_view text) {
  std::map<std::string, std::string, std::less<>> fields;
  while (!text.empty()) {
    const size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    // Empty pairs, as in "a=1&&b=2", are skipped, and a pair without '=' gets an empty value.
    if (pair.empty()) continue;
    const size_t equals = pair.find('=');
    auto name = PercentDecoded(pair.substr(0, equals), true);
    auto value = PercentDecoded(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1), true);
    // One malformed escape anywhere makes the whole text fail, not just its own pair.
    if (!name || !value) return std::nullopt;
    // Assignment keeps the last value, so "a=1&a=2" gives a = "2". The std::less<> comparator lets
    // callers look names up by string_view.
    fields[*name] = *value;
  }
  return fields;
}

std::string CookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const size_t semicolon = header.find(';');
    std::string_view pair = header.substr(0, semicolon);
    header = semicolon == std::string_view::npos ? std::string_view() : header.substr(semicolon + 1);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    const size_t equals = pair.find('=');
    // The first matching name wins: "a=1; b=2" asked for b gives "2". A missing cookie and an
    // empty value both give an empty text.
    if (equals != std::string_view::npos && pair.substr(0, equals) == name) return std::string(pair.substr(equals + 1));
  }
  return std::string();
}
