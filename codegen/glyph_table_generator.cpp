// Turns the console font the VGA's 8x16 glyph shapes are taken from (a PSF1
// font, gzip-compressed as Debian's console-data ships default8x16.psf.gz)
// into the C++ source of the glyph table the pixel renderer and the page
// share. Run by the build:
//
//   glyph_table_generator <font.psf.gz> <output.cpp>
//
// The font must hold 256 glyphs of 16 rows with a Unicode table, and that
// table must put them in code page 437 order: glyph n stands for the
// character code page 437 shows for byte n (byte 0 is a blank). Anything
// else stops the build with a message, and no table is written.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

constexpr int kGlyphCount = 256;
constexpr int kGlyphRows = 16;
constexpr uint8_t kPsf1Magic0 = 0x36;
constexpr uint8_t kPsf1Magic1 = 0x04;
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTable = 0x02;
constexpr uint16_t kPsf1Separator = 0xFFFF;
constexpr uint16_t kPsf1StartSequence = 0xFFFE;
constexpr size_t kLargestFont = 64 * 1024;

bool ReadGzip(const char* path, std::vector<uint8_t>& bytes) {
  gzFile file = gzopen(path, "rb");
  if (file == nullptr) return false;
  uint8_t buffer[4096];
  int got = 0;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0 && bytes.size() <= kLargestFont) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  const bool ok = got == 0 && gzclose(file) == Z_OK;
  return ok && bytes.size() <= kLargestFont;
}

// The code points the font's Unicode table gives each glyph (sequences of
// combining characters after 0xFFFE are skipped).
std::string ReadUnicodeTable(const std::vector<uint8_t>& font, size_t offset,
                             std::vector<std::vector<char32_t>>& table) {
  table.assign(1, {});
  bool inSequence = false;
  for (; offset + 1 < font.size() && table.size() <= kGlyphCount; offset += 2) {
    const uint16_t value = static_cast<uint16_t>(font[offset] | font[offset + 1] << 8);
    if (value == kPsf1Separator) {
      table.emplace_back();
      inSequence = false;
    } else if (value == kPsf1StartSequence) {
      inSequence = true;
    } else if (!inSequence) {
      table.back().push_back(value);
    }
  }
  table.pop_back();  // the entry opened after the last separator
  if (table.size() != kGlyphCount) return "the Unicode table does not describe 256 glyphs";
  return {};
}

bool Blank(const uint8_t* glyph) {
  for (int row = 0; row < kGlyphRows; ++row) {
    if (glyph[row] != 0) return false;
  }
  return true;
}

// Every glyph must be the one code page 437 shows for its byte.
std::string CheckCp437Order(const std::vector<uint8_t>& font, const std::vector<std::vector<char32_t>>& table) {
  for (int byte = 0; byte < kGlyphCount; ++byte) {
    const char32_t wanted = Cp437ToUnicode(static_cast<uint8_t>(byte));
    bool found = false;
    for (char32_t codePoint : table[byte]) found = found || codePoint == wanted;
    // Byte 0 shows a blank; fonts name it by one of several space characters.
    if (byte == 0) found = Blank(&font[4]);
    if (!found) {
      char text[96];
      std::snprintf(text, sizeof text, "glyph %d is not U+%04X, the character code page 437 shows for byte %d",
                    byte, static_cast<unsigned>(wanted), byte);
      return text;
    }
  }
  return {};
}

std::string CheckFont(const std::vector<uint8_t>& font) {
  if (font.size() < 4 || font[0] != kPsf1Magic0 || font[1] != kPsf1Magic1) return "not a PSF1 font";
  if (font[2] & kPsf1Mode512) return "the font holds 512 glyphs, not 256";
  if (!(font[2] & kPsf1ModeHasTable)) return "the font has no Unicode table to check its order";
  if (font[3] != kGlyphRows) return "the glyphs are " + std::to_string(font[3]) + " rows high, not 16";
  const size_t tableOffset = 4 + kGlyphCount * kGlyphRows;
  if (font.size() < tableOffset) return "the font is cut short";
  std::vector<std::vector<char32_t>> table;
  std::string problem = ReadUnicodeTable(font, tableOffset, table);
  if (problem.empty()) problem = CheckCp437Order(font, table);
  return problem;
}

std::string TableSource(const std::vector<uint8_t>& font) {
  std::string source =
      "// Generated at build time from the console font default8x16.psf.gz; do not edit.\n"
      "#include \"web/vga_font.h\"\n\n"
      "const VgaFont kVgaFont = {{\n";
  for (int glyph = 0; glyph < kGlyphCount; ++glyph) {
    source += "    {{";
    for (int row = 0; row < kGlyphRows; ++row) {
      char value[8];
      std::snprintf(value, sizeof value, "0x%02X%s", font[4 + glyph * kGlyphRows + row], row < 15 ? ", " : "");
      source += value;
    }
    char note[16];
    std::snprintf(note, sizeof note, "}},  // %02X\n", glyph);
    source += note;
  }
  return source + "}};\n";
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: glyph_table_generator <font.psf.gz> <output.cpp>\n");
    return 2;
  }
  std::vector<uint8_t> font;
  if (!ReadGzip(argv[1], font)) {
    std::fprintf(stderr, "%s: error: cannot be read as a gzip-compressed font\n", argv[1]);
    return 1;
  }
  const std::string problem = CheckFont(font);
  if (!problem.empty()) {
    std::fprintf(stderr, "%s: error: %s\n", argv[1], problem.c_str());
    return 1;
  }
  // Written under a temporary name and renamed, so a failed run leaves no table.
  const std::string temporary = std::string(argv[2]) + ".part";
  {
    std::ofstream out(temporary, std::ios::binary);
    out << TableSource(font);
    if (!out.flush()) {
      std::fprintf(stderr, "%s: error: cannot be written\n", temporary.c_str());
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "%s: error: cannot be renamed into place\n", argv[2]);
    return 1;
  }
  return 0;
}
