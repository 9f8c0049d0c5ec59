// The build's glyph table generator takes the console font only when its
// Unicode table puts the 256 glyphs in code page 437 order; anything else
// stops the build with a message and leaves no table.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The PSF1 header is four bytes and each of the 256 glyphs takes 16 bytes, so the Unicode table
// starts at 4 + 4096 = 4100.
constexpr size_t kTableOffset = 4 + 256 * 16;

// Appends whatever gzread yields until it reports zero or an error; a path that cannot be opened
// gives an empty string, which the size check in the test then refuses.
std::string ReadGzip(const fs::path& path) {
  std::string bytes;
  gzFile file = gzopen(path.c_str(), "rb");
  char buffer[4096];
  int got = 0;
  while (file != nullptr && (got = gzread(file, buffer, sizeof buffer)) > 0) bytes.append(buffer, got);
  if (file != nullptr) gzclose(file);
  return bytes;
}

// gzwrite returns the count of uncompressed bytes it took, so that count must equal the input
// size, and gzclose must return Z_OK for the compressed stream to be finished.
void WriteGzip(const fs::path& path, const std::string& bytes) {
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
  ASSERT_EQ(gzclose(file), Z_OK);
}

// Swaps two code points wherever the Unicode table names them.
void SwapCodePoints(std::string& font, char16_t a, char16_t b) {
  // Entries are 16-bit little-endian; any value other than a or b, such as a separator, is written
  // back as it was, and an odd last byte is left alone.
  for (size_t at = kTableOffset; at + 1 < font.size(); at += 2) {
    const auto value = static_cast<char16_t>(static_cast<uint8_t>(font[at]) | static_cast<uint8_t>(font[at + 1]) << 8);
    const char16_t swapped = value == a ? b : value == b ? a : value;
    font[at] = static_cast<char>(swapped & 0xFF);
    font[at + 1] = static_cast<char>(swapped >> 8);
  }
}

// One altered font: change edits the unpacked bytes, and message is the text the generator must
// print when it refuses them.
struct FontCase {
  std::string what;
  std::function<void(std::string&)> change;
  std::string message;  // empty: the font is taken
};

TEST(GlyphTableGenerator, TakesOnlyA256GlyphFontInCodePage437Order) {
  // KVR_CONSOLE_FONT comes from the build as the path of the gzipped font; every case starts from
  // a fresh copy of its bytes.
  const std::string original = ReadGzip(KVR_CONSOLE_FONT);
  ASSERT_GT(original.size(), kTableOffset);
  // Header bytes follow PSF1: byte 0 is the first magic byte, byte 2 the mode, where bit 0 asks
  // for 512 glyphs and zero means no table, and byte 3 the glyph height; cutting to 300 table
  // bytes leaves 150 entries, too few for 256 glyphs.
  const FontCase cases[] = {
      {"the console font as Debian ships it", [](std::string&) {}, ""},
      {"A and B named the other way round", [](std::string& f) { SwapCodePoints(f, u'A', u'B'); },
       "glyph 65 is not U+0041"},
      {"the rule and the double rule swapped", [](std::string& f) { SwapCodePoints(f, u'─', u'═'); },
       "glyph 196 is not U+2500"},
      {"no Unicode table", [](std::string& f) { f[2] = 0; f.resize(kTableOffset); }, "no Unicode table"},
      {"512 glyphs", [](std::string& f) { f[2] |= 1; }, "512 glyphs"},
      {"8 rows a glyph", [](std::string& f) { f[3] = 8; }, "not 16"},
      {"not a PSF1 font", [](std::string& f) { f[0] = 'x'; }, "not a PSF1 font"},
      {"a table cut short", [](std::string& f) { f.resize(kTableOffset + 300); }, "does not describe 256 glyphs"},
  };
  // mkdtemp replaces the XXXXXX in the writable string and creates the directory, so each run gets
  // a directory of its own.
  std::string pattern = (fs::temp_directory_path() / "kvr-font-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path directory = pattern;
  for (const FontCase& c : cases) {
    std::string font = original;
    c.change(font);
    const fs::path input = directory / "font.psf.gz";
    const fs::path output = directory / "table.cpp";
    // Removing the table first keeps a table left by an earlier case from passing the exists
    // check.
    fs::remove(output);
    WriteGzip(input, font);
    // 2>&1 folds the generator's error stream into the pipe so the refusal message can be
    // searched.
    const std::string command =
        std::string(KVR_GLYPH_TABLE_GENERATOR) + " " + input.string() + " " + output.string() + " 2>&1";
    std::string printed;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[512];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) printed += buffer;
    // pclose gives the child's wait status, nonzero for a failing exit; a pipe that never opened
    // counts as -1.
    const int status = pipe != nullptr ? pclose(pipe) : -1;
    if (c.message.empty()) {
      EXPECT_EQ(status, 0) << c.what << ": " << printed;
      EXPECT_TRUE(fs::exists(output)) << c.what;
    } else {
      EXPECT_NE(status, 0) << c.what;
      EXPECT_NE(printed.find(c.message), std::string::npos) << c.what << ": " << printed;
      EXPECT_FALSE(fs::exists(output)) << c.what;
      // A refused font must leave neither the table nor a table.part working file behind.
      EXPECT_FALSE(fs::exists(fs::path(output).concat(".part"))) << c.what;
    }
  }
  fs::remove_all(directory);
}

}  // namespace
