/*
 * Turns an uploaded file name into one that is safe to store and to unpack on other systems.
 * SafeSampleName keeps the last path part and replaces each bad UTF-8 byte and each reserved ASCII
 * character with '_'. It then trims the ends, shortens the name while keeping its extension, and
 * prefixes a name that ends up empty, dotted or a Windows device name. NumberedSampleName and
 * PercentDecoded serve the naming around it.
 */
#include "board/sample_name.h"

#include <array>
#include <cctype>

namespace {

// Characters no file name of the group's machines may carry.
bool Reserved(unsigned char c) {
  return c < 0x20 || c == 0x7f || std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos;
}

// The length of the valid UTF-8 sequence at text[at], or 0 for a bad one.
size_t Utf8Length(std::string_view text, size_t at) {
  const auto c = static_cast<unsigned char>(text[at]);
  // The lead byte's high bits give the length: 0xxxxxxx is 1, 110xxxxx 2, 1110xxxx 3 and 11110xxx
  // 4. A stray continuation byte gives 0.
  size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xc0) != 0x80) return 0;
  }
  if (length == 2 && c < 0xc2) return 0;  // overlong
  return length;
}

// Windows' device names, which a reviewer unpacking there could not open.
bool DeviceName(std::string_view name) {
  // Only the part before the first dot counts, so "con.txt" and "Com3.log" are both device names.
  std::string stem(name.substr(0, name.find('.')));
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const std::array<std::string_view, 4> kPlain{"CON", "PRN", "AUX", "NUL"};
  for (std::string_view device : kPlain) {
    if (stem == device) return true;
  }
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' && stem[3] <= '9';
}

std::string TrimmedEnds(std::string name) {
  while (!name.empty() && (name.front() == '.' || name.front() == ' ' || name.front() == '-')) name.erase(0, 1);
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  return name;
}

}  // namespace

std::string SafeSampleName(std::string_view uploaded) {
  if (const size_t slash = uploaded.find_last_of("/\\"); slash != std::string_view::npos) uploaded.remove_prefix(slash + 1);
  std::string name;
  for (size_t at = 0; at < uploaded.size();) {
    const size_t length = Utf8Length(uploaded, at);
    if (length == 0) {
      name += '_';
      ++at;
      continue;
    }
    const auto c = static_cast<unsigned char>(uploaded[at]);
    if (length == 1 && Reserved(c)) {
      name += '_';
    } else {
      name.append(uploaded.substr(at, length));
    }
    at += length;
  }
  name = TrimmedEnds(std::move(name));
  if (name.size() > kMaxSampleNameBytes) {
    // Cut before the extension, keeping it, and never inside a character.
    const size_t dot = name.rfind('.');
    // An extension is kept only when it is at most 16 bytes, counting its dot. For a 130-byte name
    // ending ".ans", keep is 116, then stepped back past continuation bytes so no character is
    // split.
    const std::string extension = dot != std::string::npos && name.size() - dot <= 16 ? name.substr(dot) : "";
    size_t keep = kMaxSampleNameBytes - extension.size();
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xc0) == 0x80) --keep;
    name = TrimmedEnds(name.substr(0, keep)) + extension;
  }
  // Trimming can empty the cut part and leave ".ans" alone, which becomes "sample.ans".
  if (name.empty() || name.starts_with('.')) name = "sample" + name;
  if (DeviceName(name)) name = "_" + name;
  return name;
}

std::string NumberedSampleName(const std::string& name, int number) {
  const size_t dot = name.rfind('.');
  std::string suffix(1, '-');
  suffix += std::to_string(number);
  std::string numbered = name;
  // A dot at 0 starts a hidden name, not an extension: ".x" gives ".x-2" and "README" gives
  // "README-2".
  numbered.insert(dot == std::string::npos || dot == 0 ? numbered.size() : dot, suffix);
  return numbered;
}

std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '%') {
      decoded += text[at];
      continue;
    }
    // "%41" decodes to "A", while "%4" or "%zz" empties the whole result instead of passing the
    // escape on raw.
    if (at + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[at + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(text[at + 2]))) {
      return {};
    }
    decoded += static_cast<char>(std::stoi(std::string(text.substr(at + 1, 2)), nullptr, 16));
    at += 2;
  }
  return decoded;
}
