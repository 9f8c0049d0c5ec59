// The terminal's own palette: xterm's OSC 4 (all changed entries in one
// string) and OSC 104 to give the user's colours back; the Linux console's
// ESC ] P n rrggbb and ESC ] R.
#include <string>

#include "terminal/drawing/terminal_encoding.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendHexByte(std::string& out, int value) {
  out += kHex[(value >> 4) & 0xF];
  out += kHex[value & 0xF];
}

}  // namespace

std::string PaletteEntryBytes(PaletteControl control, const std::vector<PaletteEntryColour>& entries) {
  std::string out;
  for (const PaletteEntryColour& entry : entries) {
    const int red = (entry.rgb >> 16) & 0xFF, green = (entry.rgb >> 8) & 0xFF, blue = entry.rgb & 0xFF;
    if (control == PaletteControl::kLinuxConsole) {
      out += "\x1b]P";
      out += kHex[entry.entry & 0xF];
      AppendHexByte(out, red);
      AppendHexByte(out, green);
      AppendHexByte(out, blue);
    } else {
      out += out.empty() ? "\x1b]4;" : ";";
      AppendNumber(out, entry.entry);
      out += ";rgb:";
      AppendHexByte(out, red);
      out += '/';
      AppendHexByte(out, green);
      out += '/';
      AppendHexByte(out, blue);
    }
  }
  if (control == PaletteControl::kXterm && !out.empty()) out += "\x1b\\";
  return out;
}

std::string PaletteResetBytes(PaletteControl control, int base) {
  switch (control) {
    case PaletteControl::kXterm: {
      if (base == 0) return "\x1b]104\x1b\\";
      std::string out = "\x1b]104";
      for (int entry = base; entry < base + 16; ++entry) {
        out += ';';
        AppendNumber(out, entry);
      }
      return out + "\x1b\\";
    }
    case PaletteControl::kLinuxConsole:
      return "\x1b]R";
    case PaletteControl::kNone:
      break;
  }
  return {};
}
