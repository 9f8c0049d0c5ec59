// Samples played into grids as a PC's ANSI driver shows them, the SAUCE
// record read for the reviewer, and the grid's form for the browser.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/vga.h"
#include "web/ansi_art.h"

namespace {

// Views the string's bytes without copying, so the string must outlive the span; the temporaries
// passed below do, since they last to the end of the full expression.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A SAUCE record for character data, with comment lines before it when given.
std::string Sauce(int fileType, int width, uint8_t flags, const std::vector<std::string>& comments = {}) {
  // The comment block is 'COMNT' followed by each line padded to 64 bytes, so each line must be at
  // most 64 bytes long.
  std::string block;
  if (!comments.empty()) {
    block = "COMNT";
    for (const std::string& line : comments) block += line + std::string(64 - line.size(), ' ');
  }
  // The record comes to 128 bytes: 7 + 35 + 20 + 20 + 8 for the ID and text fields, then 4 + 1 + 1
  // + 2 + 2 + 4 + 1 + 1 + 22.
  std::string record = "SAUCE00";
  const auto field = [&record](const std::string& text, size_t size) {
    record += text + std::string(size - text.size(), ' ');
  };
  field("Night \x8E\x99", 35);  // code page 437 umlauts
  field("zed", 20);
  field("KOLVAR", 20);
  field("19961031", 8);
  record += std::string(4, '\0');  // file size
  record += static_cast<char>(1);  // character data
  record += static_cast<char>(fileType);
  // The width goes in as two little-endian bytes, so 300 becomes 0x2C and then 0x01.
  record += static_cast<char>(width & 0xFF);
  record += static_cast<char>(width >> 8);
  record += std::string("\x19\x00", 2);  // 25 lines
  record += std::string(4, '\0');
  // The comment line count comes next, then the flags byte; flags 1 is the value the iCE cases
  // use.
  record += static_cast<char>(comments.size());
  record += static_cast<char>(flags);
  record += std::string(22, '\0');
  // The EOF byte comes first, so in a sample with no comments each record offset is one more than
  // its place in the record.
  return "\x1A" + block + record;
}

// One cell to check: the expected character and attribute byte at a 0-based row and column.
struct Cell {
  int row, column;  // 0-based
  char character;
  uint8_t attribute;
};

// The expected grid size and the cells to check; cells that are not listed are not checked.
struct PlayCase {
  std::string what;
  std::string bytes;
  int width, rows;
  std::vector<Cell> cells;
};

const std::string kEsc = "\x1B[";

TEST(AnsiArt, PlaysEachControlAsTheDriverDoes) {
  // Attributes are VGA bytes: bit 7 for blink (or a bright background under iCE), the background
  // in bits 4 to 6, bold in bit 3 and the foreground below it. Bold red on blue is 0x08 | 0x04 |
  // 0x10 = 0x1C, since ANSI red 1 is VGA 4. Reversing bold blinking green on red gives 0x80 | 0x20
  // | 0x08 | 0x04 = 0xAC.
  const PlayCase cases[] = {
      {"plain text, light grey on black", "ab\r\ncd", 80, 2, {{0, 1, 'b', 0x07}, {1, 0, 'c', 0x07}}},
      {"LF alone starts a new line", "ab\ncd", 80, 2, {{1, 0, 'c', 0x07}}},
      {"CR returns to column 1 and overwrites", "abc\rX", 80, 1, {{0, 0, 'X', 0x07}, {0, 1, 'b', 0x07}}},
      {"tab to the next multiple of 8", "a\tb\t\tc", 80, 1, {{0, 8, 'b', 0x07}, {0, 24, 'c', 0x07}}},
      {"backspace, never before column 1", "ab\b\b\bX", 80, 1, {{0, 0, 'X', 0x07}, {0, 1, 'b', 0x07}}},
      {"control bytes are glyphs, BEL is nothing", "\x01\a\x7F", 80, 1, {{0, 0, '\x01', 0x07}, {0, 1, '\x7F', 0x07}}},
      {"the 81st character wraps at once", std::string(80, '-') + "X\r\nY", 80, 3,
       {{0, 79, '-', 0x07}, {1, 0, 'X', 0x07}, {2, 0, 'Y', 0x07}}},
      {"80 characters then CR LF leave a blank line", std::string(80, '-') + "\r\nY", 80, 3, {{2, 0, 'Y', 0x07}}},
      {"cursor up, down, right, left", "a" + kEsc + "3Bb" + kEsc + "2Ac" + kEsc + "5Cd" + kEsc + "2Dx" + kEsc + "0De",
       80, 4, {{3, 1, 'b', 0x07}, {1, 2, 'c', 0x07}, {1, 8, 'd', 0x07}, {1, 7, 'e', 0x07}}},
      {"cursor up stops at the top, right at the last column", kEsc + "9Aa" + kEsc + "200Cb", 80, 1,
       {{0, 0, 'a', 0x07}, {0, 79, 'b', 0x07}}},
      {"CUP and HVP, 1-based, 0 as 1", kEsc + "3;5Ha" + kEsc + "0;0fbb" + kEsc + "Hc" + kEsc + "2fd", 80, 3,
       {{2, 4, 'a', 0x07}, {0, 0, 'c', 0x07}, {0, 1, 'b', 0x07}, {1, 0, 'd', 0x07}}},
      {"save and restore", "ab" + kEsc + "s" + kEsc + "5;5Hx" + kEsc + "uc", 80, 5, {{0, 2, 'c', 0x07}, {4, 4, 'x', 0x07}}},
      {"ANSI's colour order, bold and reset", kEsc + "1;31;44ma" + kEsc + "0mb" + kEsc + "32mc" + kEsc + "md", 80, 1,
       {{0, 0, 'a', 0x1C}, {0, 1, 'b', 0x07}, {0, 2, 'c', 0x02}, {0, 3, 'd', 0x07}}},
      {"bold survives a colour; 22 and 39 and 49", kEsc + "1m" + kEsc + "33;41ma" + kEsc + "22mb" + kEsc + "39;49mc", 80, 1,
       {{0, 0, 'a', 0x4E}, {0, 1, 'b', 0x46}, {0, 2, 'c', 0x07}}},
      {"blink sets bit 7; 25 clears it", kEsc + "5;34;47ma" + kEsc + "25mb", 80, 1, {{0, 0, 'a', 0xF1}, {0, 1, 'b', 0x71}}},
      {"bright 90-97 and 100-107", kEsc + "91;104ma" + kEsc + "30mb", 80, 1, {{0, 0, 'a', 0x9C}, {0, 1, 'b', 0x90}}},
      {"reverse swaps colours, intensity stays", kEsc + "1;5;32;41;7ma" + kEsc + "27mb", 80, 1,
       {{0, 0, 'a', 0xAC}, {0, 1, 'b', 0xCA}}},
      {"an empty parameter reads as 0", kEsc + "31m" + kEsc + ";1ma", 80, 1, {{0, 0, 'a', 0x0F}}},
      {"erase to the line's end in the current colour", "abcdef\r" + kEsc + "2C" + kEsc + "44m" + kEsc + "K", 80, 1,
       {{0, 1, 'b', 0x07}, {0, 2, ' ', 0x17}, {0, 79, ' ', 0x17}}},
      {"erase to the line's start and the whole line", "abcdef\r" + kEsc + "2C" + kEsc + "1Kx\r\nabc" + kEsc + "2K",
       80, 2, {{0, 0, ' ', 0x07}, {0, 1, ' ', 0x07}, {0, 2, 'x', 0x07}, {0, 3, 'd', 0x07}, {1, 0, ' ', 0x07}}},
      {"erase all homes the cursor", "ab\r\ncd" + kEsc + "2Jx", 80, 2, {{0, 0, 'x', 0x07}, {1, 0, ' ', 0x07}}},
      {"erase below and above", "ab\r\ncd\r\nef" + kEsc + "2;2H" + kEsc + "0J" + kEsc + "1;1H" + kEsc + "1J", 80, 3,
       {{0, 0, ' ', 0x07}, {0, 1, 'b', 0x07}, {1, 0, 'c', 0x07}, {1, 1, ' ', 0x07}, {2, 0, ' ', 0x07}}},
      {"unknown and private sequences do nothing", kEsc + "?7h" + kEsc + "=25l" + kEsc + "2 qa" + kEsc + "5nb" + "\x1B" +
       "7c", 80, 1, {{0, 0, 'a', 0x07}, {0, 1, 'b', 0x07}, {0, 2, 'c', 0x07}}},
      {"a byte no CSI holds ends it unfinished and is text", kEsc + "31\xDB" + kEsc + "1\r\nb", 80, 2,
       {{0, 0, '\xDB', 0x07}, {1, 0, 'b', 0x07}}},
      {"cursor moves alone add no rows", "a" + kEsc + "20B" + kEsc + "10;10H\r\n\r\n", 80, 1, {{0, 0, 'a', 0x07}}},
      {"the EOF byte ends the picture", "ab\x1A" "cd", 80, 1, {{0, 1, 'b', 0x07}, {0, 2, ' ', 0x07}}},
      {"nothing at all", "", 80, 0, {}},
      {"the SAUCE width, its record and comments not drawn", std::string(45, '=') + Sauce(1, 40, 0, {"hello"}), 40, 2,
       {{0, 39, '=', 0x07}, {1, 4, '=', 0x07}, {1, 5, ' ', 0x07}}},
      {"iCE colours from the record", kEsc + "5;44ma" + Sauce(1, 80, 1), 80, 1, {{0, 0, 'a', 0x97}}},
      {"a width beyond the limit is 80", "a" + Sauce(1, kMaxArtWidth + 1, 0), 80, 1, {}},
      {"a width of 0 is 80", "a" + Sauce(1, 0, 0), 80, 1, {}},
      {"a RIP script's TInfo1 is no width", "a" + Sauce(3, 40, 0), 80, 1, {}},
      {"the record without its EOF byte is still not drawn", "ab" + Sauce(1, 40, 0).substr(1), 40, 1,
       {{0, 1, 'b', 0x07}, {0, 2, ' ', 0x07}}},
  };
  for (const PlayCase& c : cases) {
    const ArtGrid grid = InterpretArt(Bytes(c.bytes));
    EXPECT_EQ(grid.width, c.width) << c.what;
    // This is an ASSERT, not an EXPECT: a wrong row count would put the cell offsets below out of
    // range.
    ASSERT_EQ(grid.rows, c.rows) << c.what;
    // Each cell takes two bytes, character then attribute, laid out row after row.
    ASSERT_EQ(grid.cells.size(), static_cast<size_t>(grid.width) * grid.rows * 2) << c.what;
    for (const Cell& cell : c.cells) {
      // For example, row 1, column 4 of a 40-wide grid is (40 + 4) * 2 = byte 88.
      const size_t at = (static_cast<size_t>(cell.row) * grid.width + cell.column) * 2;
      EXPECT_EQ(grid.cells[at], static_cast<uint8_t>(cell.character))
          << c.what << ": row " << cell.row << " column " << cell.column;
      EXPECT_EQ(grid.cells[at + 1], cell.attribute) << c.what << ": row " << cell.row << " column " << cell.column;
    }
  }
}

// What a hostile file may ask for stays within the limits, and in time.
TEST(AnsiArt, HostileInputStaysBounded) {
  struct Hostile {
    std::string what;
    std::string bytes;
    int rows;
  };
  // Moves to row kMaxArtRows, then asks 200000 times to erase everything above, work that must
  // still finish within the two-second bound.
  std::string erases = "x" + kEsc + std::to_string(kMaxArtRows) + "Hx";
  for (int i = 0; i < 200000; ++i) erases += kEsc + "1J";
  // Each row count is what the grid keeps: a huge position is clamped to the limit, while a huge
  // move down or an unfinished CSI leaves no row.
  const Hostile cases[] = {
      {"a huge CUP", kEsc + "99999999999999;99999999999999Hx", kMaxArtRows},
      {"a huge move down leaves the picture", kEsc + "4294967296Bx", 0},
      {"endless parameters", kEsc + std::string(200000, '7') + ";" + std::string(100000, ';') + "mx", 1},
      {"an endless CSI", kEsc + std::string(300000, '1'), 0},
      {"more lines than the limit", std::string(3 * kMaxArtRows, '\n') + "x" + kEsc + "Ay", kMaxArtRows},
      {"erasing again and again", erases, kMaxArtRows},
  };
  for (const Hostile& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const ArtGrid grid = InterpretArt(Bytes(c.bytes));
    // Time is measured per case, so a slow case is named by its own text.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.what;
    EXPECT_EQ(grid.rows, c.rows) << c.what;
    EXPECT_EQ(grid.cells.size(), static_cast<size_t>(grid.width) * grid.rows * 2) << c.what;
  }
  const ArtGrid huge = InterpretArt(Bytes(kEsc + "99999999999999;99999999999999Hx"));
  // The second-last byte is the character of the last cell, so the clamped CUP lands in the
  // bottom-right corner.
  EXPECT_EQ(huge.cells[huge.cells.size() - 2], 'x') << "the huge CUP lands in the last cell";
}

TEST(AnsiArt, ReadsTheSauceRecordForTheReviewer) {
  const std::string sample = "art" + Sauce(1, 40, 1, {"first line", "second \x81"});
  SauceRecord record;
  // Text fields come back as UTF-8 from code page 437 with their padding trimmed, and the
  // eight-digit date comes back as YYYY-MM-DD.
  ASSERT_TRUE(ReadSauce(Bytes(sample), record));
  EXPECT_EQ(record.title, "Night ÄÖ");
  EXPECT_EQ(record.author, "zed");
  EXPECT_EQ(record.group, "KOLVAR");
  EXPECT_EQ(record.date, "1996-10-31");
  EXPECT_EQ(record.dataType, "Character");
  EXPECT_EQ(record.fileType, "ANSi");
  EXPECT_EQ(record.width, 40);
  EXPECT_EQ(record.lines, 25);
  EXPECT_TRUE(record.iceColours);
  EXPECT_EQ(record.comments, (std::vector<std::string>{"first line", "second ü"}));
  // ArtContent is what precedes the EOF byte, here the three bytes of 'art'.
  EXPECT_EQ(ArtContent(Bytes(sample)).size(), 3u);

  EXPECT_FALSE(ReadSauce(Bytes("no record here"), record));
  std::string odd = Sauce(9, 0, 0);
  // Offset 1 + 82 skips the EOF byte, 'SAUCE00' and the 35, 20 and 20 byte fields to reach the
  // date. A date that is not eight digits is returned as it stands, and the unknown file type 9 as
  // its number.
  odd.replace(1 + 82, 8, "Oct 1996");
  ASSERT_TRUE(ReadSauce(Bytes(odd), record));
  EXPECT_EQ(record.dataType, "Character");
  EXPECT_EQ(record.fileType, "9");
  EXPECT_EQ(record.date, "Oct 1996");
  // 1 + 94 is the data type byte, after the date's 8 bytes and the 4-byte file size.
  odd[1 + 94] = 42;
  ASSERT_TRUE(ReadSauce(Bytes(odd), record));
  EXPECT_EQ(record.dataType, "Unknown (42)");
}

TEST(AnsiArt, EncodesTheGridWithItsSizeFlagsAndColours) {
  // Blinking red in an iCE picture gives 0x80 | 0x04 = 0x84, and the SAUCE width makes the grid
  // 300 cells wide.
  const ArtGrid grid = InterpretArt(Bytes("\x1B[5;31mA" + Sauce(1, 300, 1)));
  const std::vector<uint8_t> bytes = EncodeArtGrid(grid, PowerOnTextColours());
  // The header is followed by two bytes per cell, here one row of 300 cells.
  ASSERT_EQ(bytes.size(), static_cast<size_t>(kArtHeaderBytes) + 300 * 2);
  // Width and rows are little-endian 16-bit values, then comes the flags byte, then the colours as
  // RGB triples from byte 5, so colour 6 starts at 5 + 18.
  EXPECT_EQ(bytes[0] | (bytes[1] << 8), 300);
  EXPECT_EQ(bytes[2] | (bytes[3] << 8), 1);
  EXPECT_EQ(bytes[4], kArtIceColoursFlag);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 5 + 3 * 6, bytes.begin() + 5 + 3 * 7),
            (std::vector<uint8_t>{170, 85, 0})) << "brown, as the VGA makes colour 6";
  EXPECT_EQ(bytes[kArtHeaderBytes], 'A');
  EXPECT_EQ(bytes[kArtHeaderBytes + 1], 0x84);
}

}  // namespace
