// What the abbreviation may hold: it names the application file
// ("<abbrev>-kvr.app"), so the field and the file's writer keep one rule.
#pragma once

#include <cstdint>
#include <string_view>

// Control bytes and the bytes a file name may not hold, with "/" among them
// so that the name never leads into another directory. The name already has
// its one full stop, so the stem may have none.
constexpr bool IsBadStemByte(char byte) {
  return static_cast<uint8_t>(byte) < 32 || std::string_view("\"+,:;<=>[]|*?/.").find(byte) != std::string_view::npos;
}

// An abbreviation that can name the file: something besides blanks, and
// no byte a name may not hold.
constexpr bool CanNameFile(std::string_view stem) {
  bool named = false;
  for (char byte : stem) {
    if (IsBadStemByte(byte)) return false;
    if (byte != ' ') named = true;
  }
  return named;
}
