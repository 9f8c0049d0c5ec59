// Draws a text frame the way the VGA shows it: 720 x 400 pixels, each cell
// 9 x 16, the glyphs from the 8x16 font. The page in the browser draws by the
// same rules, so its canvas and this image agree pixel for pixel:
//
// - the ninth pixel column repeats the eighth for characters 0xC0-0xDF (the
//   line and block characters that must join) and is background otherwise;
// - attribute bits 0-3 are the foreground colour, bits 4-6 the background,
//   bit 7 blink: a blinking character shows its background only while the
//   blink is "off" (a grid in iCE colours takes bit 7 as the background's
//   fourth bit instead, and never blinks);
// - the colours are the frame's 16, as the palette makes them look now;
// - the cursor, when visible and "on", is an underline on the cell's scan
//   lines 13 and 14 in the cell's foreground colour.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

inline constexpr int kRasterCellWidth = 9;
inline constexpr int kRasterCellHeight = 16;
inline constexpr int kRasterWidth = kScreenColumns * kRasterCellWidth;   // 720
inline constexpr int kRasterHeight = kScreenRows * kRasterCellHeight;    // 400
inline constexpr int kCursorFirstScanLine = 13;
inline constexpr int kCursorLastScanLine = 14;

// Where the two blinks stand. A still picture shows both "on".
struct BlinkPhase {
  bool charactersOn = true;
  bool cursorOn = true;
};

// Row-major RGB, 3 bytes a pixel: kRasterWidth x kRasterHeight for a frame,
// 9 x 16 pixels a cell for any other grid.
using RgbImage = std::vector<uint8_t>;

RgbImage RasterizeFrame(const Frame& frame, BlinkPhase phase = {});

// How a grid of cells other than the frame is shown. With iceColours bit 7
// of an attribute is the fourth bit of the background and nothing blinks.
struct CellLook {
  bool iceColours = false;
  BlinkPhase phase;
  bool cursorVisible = false;
  int cursorRow = 1;  // 1-based
  int cursorColumn = 1;
};

// Any grid, two bytes a cell (character, attribute) row by row, by the same
// rules as the frame: an image columns * 9 pixels wide, rows * 16 high.
RgbImage RasterizeCells(const uint8_t* cells, int columns, int rows, const std::array<Rgb, 16>& colours,
                        const CellLook& look);

// True when the character's ninth column repeats its eighth.
bool RepeatsEighthColumn(uint8_t character);
