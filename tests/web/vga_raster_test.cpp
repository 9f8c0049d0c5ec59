// The glyph table taken from the console font, and the pixel renderer's
// drawing rules, checked on the last cell of the screen so that the cell's
// place is checked too.
#include <gtest/gtest.h>

#include <string>

#include "web/vga_font.h"
#include "web/vga_raster.h"

namespace {

TEST(VgaFont, HoldsTheCodePage437GlyphsOfTheConsoleFont) {
  // Glyph rows run top to bottom, one byte per 8-pixel row with bit 7 leftmost; 0xDB is solid,
  // 0xC4 lights only row 7, and 0x00 and the space are blank.
  const VgaGlyph fullBlock = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const VgaGlyph letterA = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
                            0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00};
  const VgaGlyph rule = {0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(kVgaFont[0xDB], fullBlock);
  EXPECT_EQ(kVgaFont['A'], letterA);
  EXPECT_EQ(kVgaFont[0xC4], rule);
  EXPECT_EQ(kVgaFont[0x00], VgaGlyph{});
  EXPECT_EQ(kVgaFont[' '], VgaGlyph{});
}

// Sixteen colours no two alike, so every pixel tells which one it took.
std::array<Rgb, 16> DistinctColours() {
  // The red channel, i*16+3, already differs for all sixteen indices, from 3 to 243, so a pixel's
  // colour pins down one index.
  std::array<Rgb, 16> colours{};
  for (int i = 0; i < 16; ++i) {
    colours[i] = {static_cast<uint8_t>(i * 16 + 3), static_cast<uint8_t>(250 - i * 9), static_cast<uint8_t>(i)};
  }
  return colours;
}

Rgb PixelAt(const RgbImage& image, int x, int y) {
  // Three bytes per pixel, in rows of kRasterWidth pixels; the 720 × 400 size asserted below gives
  // 80 cells of 9 pixels across and 25 cells of 16 lines down.
  const size_t at = (static_cast<size_t>(y) * kRasterWidth + x) * 3;
  return {image[at], image[at + 1], image[at + 2]};
}

// One probe: a character and attribute placed in the last cell, whether the cursor sits there, the
// blink phase, a pixel inside the cell and the colour index expected at that pixel.
struct RasterCase {
  std::string what;
  uint8_t character;
  uint8_t attribute;
  bool cursorHere;
  BlinkPhase phase;
  int x, line;       // within the cell
  int colourIndex;   // the colour that pixel takes
};

TEST(VgaRaster, DrawsEachCellByTheVgaRules) {
  // BlinkPhase's first field is the character blink phase and its second the cursor phase, as
  // blinkOff and cursorOff show; on{} takes the defaults, which every case treats as both on.
  const BlinkPhase on{};
  const BlinkPhase blinkOff{false, true};
  const BlinkPhase cursorOff{true, false};
  const RasterCase cases[] = {
      {"a full block fills its ninth column", 0xDB, 0x1E, false, on, 8, 15, 14},
      {"the rule's ninth column repeats its eighth", 0xC4, 0x1E, false, on, 8, 7, 14},
      {"the rule's ninth column off its line", 0xC4, 0x1E, false, on, 8, 6, 1},
      {"0xC0 repeats the eighth column", 0xC0, 0x2A, false, on, 8, 7, 10},
      {"0xDF repeats the eighth column", 0xDF, 0x2A, false, on, 8, 0, 10},
      {"below 0xC0 the ninth column is background", 0xB0, 0x2A, false, on, 8, 0, 2},
      {"below 0xC0 the eighth column is drawn", 0xB0, 0x2A, false, on, 7, 0, 10},
      {"past 0xDF the ninth column is background", 0xE0, 0x2A, false, on, 8, 9, 2},
      {"a glyph's leftmost pixel is bit 7", 'A', 0x07, false, on, 0, 5, 7},
      {"a glyph's unlit pixel is background", 'A', 0x47, false, on, 0, 4, 4},
      {"the background takes bits 4-6 only", ' ', 0xF1, false, on, 3, 3, 7},
      {"a blinking character in its on phase", 0xDB, 0x9E, false, on, 4, 4, 14},
      {"a blinking character in its off phase", 0xDB, 0x9E, false, blinkOff, 4, 4, 1},
      {"a steady character while blink is off", 0xDB, 0x1E, false, blinkOff, 4, 4, 14},
      {"the cursor's first scan line", ' ', 0x1E, true, on, 0, 13, 14},
      {"the cursor's last scan line", ' ', 0x1E, true, on, 8, 14, 14},
      {"above the cursor", ' ', 0x1E, true, on, 0, 12, 1},
      {"below the cursor", ' ', 0x1E, true, on, 0, 15, 1},
      {"the cursor in its off phase", ' ', 0x1E, true, cursorOff, 0, 13, 1},
      {"the cursor over a blinking character in its off phase", 0xDB, 0x9C, true, blinkOff, 2, 14, 12},
      {"no cursor elsewhere", ' ', 0x1E, false, on, 0, 13, 1},
  };
  for (const RasterCase& c : cases) {
    Frame frame;
    frame.colours = DistinctColours();
    // The last two bytes of the screen are the final cell's character and attribute, at row 25,
    // column 80.
    frame.cells[kScreenBytes - 2] = c.character;
    frame.cells[kScreenBytes - 1] = c.attribute;
    frame.cursorVisible = true;
    // Rows and columns are 1-based; putting the cursor one row up keeps it visible but off the
    // probed cell.
    frame.cursorRow = c.cursorHere ? 25 : 24;
    frame.cursorColumn = 80;
    const RgbImage image = RasterizeFrame(frame, c.phase);
    ASSERT_EQ(image.size(), 720u * 400u * 3u);
    // Cell 80 of row 25 starts at x = 79 × 9 = 711 and y = 24 × 16 = 384.
    const int left = 79 * 9, top = 24 * 16;
    EXPECT_EQ(PixelAt(image, left + c.x, top + c.line), frame.colours[c.colourIndex]) << c.what;
  }
}

TEST(VgaRaster, HiddenCursorIsNotDrawnAndCellsKeepToTheirPlace) {
  Frame frame;
  frame.colours = DistinctColours();
  frame.cursorVisible = false;
  frame.cursorRow = 1;
  frame.cursorColumn = 1;
  // With two bytes per cell and 80 cells per row, cell index 81 covers x 9 to 17 and y 16 to 31,
  // whose corners are checked below.
  frame.cells[2 * 81] = 0xDB;  // row 2, column 2
  frame.cells[2 * 81 + 1] = 0x05;
  const RgbImage image = RasterizeFrame(frame);
  EXPECT_EQ(PixelAt(image, 0, 13), frame.colours[0]);
  EXPECT_EQ(PixelAt(image, 8, 15), frame.colours[0]);
  EXPECT_EQ(PixelAt(image, 9, 16), frame.colours[5]);
  EXPECT_EQ(PixelAt(image, 17, 31), frame.colours[5]);
  EXPECT_EQ(PixelAt(image, 18, 16), frame.colours[0]);
  EXPECT_EQ(PixelAt(image, 9, 32), frame.colours[0]);
}

// A grid of any size by the frame's rules; in iCE colours bit 7 brightens
// the background and never hides the glyph.
TEST(VgaRaster, DrawsAGridOfAnySizeInEitherBlinkMode) {
  const std::array<Rgb, 16> colours = DistinctColours();
  // With blink in force, 0x9E and 0xF0 keep backgrounds 1 and 7; in iCE colours bit 7 adds 8,
  // giving 9 and 15, and the block on 0x9C shows its foreground 12.
  const uint8_t cells[] = {' ', 0x9E, 0xDB, 0x9C, 0xC4, 0x07,   // row 1 of 3 columns
                           'A', 0x07, ' ', 0xF0, ' ', 0x00};    // row 2
  const int width = 3 * 9;
  // Same indexing as PixelAt, but with this grid's own width of 27 pixels.
  const auto pixel = [width](const RgbImage& image, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * width + x) * 3;
    return Rgb{image[at], image[at + 1], image[at + 2]};
  };
  CellLook look;
  look.phase = {false, true};  // blink off
  const RgbImage blinking = RasterizeCells(cells, 3, 2, colours, look);
  // Three columns by two rows is 27 × 32 pixels of three bytes each.
  ASSERT_EQ(blinking.size(), static_cast<size_t>(width) * 32 * 3);
  EXPECT_EQ(pixel(blinking, 0, 0), colours[1]) << "the blink bit is no background bit";
  EXPECT_EQ(pixel(blinking, 13, 4), colours[1]) << "a blinking block in its off phase";
  EXPECT_EQ(pixel(blinking, 26, 7), colours[7]) << "the rule's ninth column";
  EXPECT_EQ(pixel(blinking, 13, 20), colours[7]) << "the background takes bits 4-6";
  look.iceColours = true;
  const RgbImage ice = RasterizeCells(cells, 3, 2, colours, look);
  EXPECT_EQ(pixel(ice, 0, 0), colours[9]) << "bit 7 brightens the background";
  EXPECT_EQ(pixel(ice, 13, 4), colours[12]) << "nothing blinks in iCE colours";
  EXPECT_EQ(pixel(ice, 13, 20), colours[15]);
  EXPECT_EQ(pixel(ice, 1, 21), colours[7]) << "the second row's letter";
}

}  // namespace
