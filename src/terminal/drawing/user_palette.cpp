/*
 * Parses a terminal's OSC 4 palette answers into a UserPalette and builds the byte strings that
 * ask for entries and give them back. ReadPaletteAnswer strips the introducer and ST or BEL,
 * splits the rest into number and colour pairs, and keeps only plainly written entry numbers with
 * rgb: values. PaletteGiveBackBytes then sets the kept entries with OSC 4 and resets the empty
 * ones with OSC 104.
 */
#include "terminal/drawing/user_palette.h"

#include <vector>

namespace {

constexpr size_t kEntries = 16;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "rgb:" and three channels of one to four hex digits, as XParseColor reads them.
bool IsRgbValue(std::string_view value) {
  if (!value.starts_with("rgb:")) return false;
  value.remove_prefix(4);
  for (int channel = 0; channel < 3; ++channel) {
    size_t digits = 0;
    while (digits < value.size() && IsHexDigit(value[digits])) ++digits;
    // A channel of no digits or more than four, as in "rgb:12345/0/0", rejects the whole value.
    if (digits == 0 || digits > 4) return false;
    value.remove_prefix(digits);
    if (channel < 2) {
      if (!value.starts_with('/')) return false;
      value.remove_prefix(1);
    }
  }
  // Text left after the third channel, such as "rgb:1/2/3x", also rejects it.
  return value.empty();
}

std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  while (true) {
    const size_t semicolon = text.find(';');
    // With no semicolon, substr takes the rest, so "1;?" gives "1" and "?", and empty text gives
    // one empty field.
    fields.push_back(text.substr(0, semicolon));
    if (semicolon == std::string_view::npos) return fields;
    text.remove_prefix(semicolon + 1);
  }
}

// An entry number 0-15 or 240-255 written plainly; -1 otherwise.
int EntryNumber(std::string_view field) {
  // A leading zero ("07") or more than three characters means the field is not taken as an entry
  // number.
  if (field.empty() || field.size() > 3 || (field.size() > 1 && field[0] == '0')) return -1;
  int number = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  const bool ramp = number >= kGreyRampTop && number < kGreyRampTop + static_cast<int>(kEntries);
  // For example, 240 is kept, while 16 and 239 give -1.
  return number < static_cast<int>(kEntries) || ramp ? number : -1;
}

}  // namespace

std::string PaletteQueryBytes(int first, int end) {
  std::string bytes = "\x1b]4";
  for (int entry = first; entry < end; ++entry) {
    bytes += ';';
    bytes += std::to_string(entry);
    bytes += ";?";
  }
  bytes += "\x1b\\";
  return bytes;
}

bool ReadPaletteAnswer(UserPalette& palette, std::string_view report) {
  if (!report.starts_with("\x1b]4;")) return false;
  report.remove_prefix(4);
  if (report.ends_with("\x1b\\")) {
    report.remove_suffix(2);
  } else if (report.ends_with('\a')) {
    report.remove_suffix(1);
  }
  const std::vector<std::string_view> fields = Fields(report);
  // Fields are read in number and colour pairs, and an odd last field is ignored.
  for (size_t i = 0; i + 1 < fields.size(); i += 2) {
    const int entry = EntryNumber(fields[i]);
    if (entry < 0 || !IsRgbValue(fields[i + 1])) continue;
    // Entries 0-15 index entries directly, and ramp numbers are offset, so 243 goes to
    // greyRampTop[3].
    std::string& kept = entry < kGreyRampTop ? palette.entries[entry] : palette.greyRampTop[entry - kGreyRampTop];
    kept = std::string(fields[i + 1]);
  }
  return true;
}

bool GreyRampTopAnswered(const UserPalette& palette) {
  for (const std::string& entry : palette.greyRampTop) {
    if (entry.empty()) return false;
  }
  return true;
}

std::string PaletteGiveBackBytes(const UserPalette& palette, int base) {
  const std::array<std::string, 16>& answers = base == kGreyRampTop ? palette.greyRampTop : palette.entries;
  std::string set, reset;
  for (size_t entry = 0; entry < kEntries; ++entry) {
    // An unanswered entry goes to the reset list with its number alone.
    std::string& bytes = answers[entry].empty() ? reset : set;
    bytes += ';';
    bytes += std::to_string(base + static_cast<int>(entry));
    if (!answers[entry].empty()) {
      bytes += ';';
      bytes += answers[entry];
    }
  }
  std::string out;
  // Each sequence is written only if it has entries, so an empty palette gives an empty string.
  if (!set.empty()) {
    out += "\x1b]4";
    out += set;
    out += "\x1b\\";
  }
  if (!reset.empty()) {
    out += "\x1b]104";
    out += reset;
    out += "\x1b\\";
  }
  return out;
}
