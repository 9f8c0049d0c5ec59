#include "web/vga_raster.h"

#include "web/vga_font.h"

namespace {

void PutPixel(RgbImage& image, int x, int y, const Rgb& colour) {
  uint8_t* pixel = &image[(static_cast<size_t>(y) * kRasterWidth + x) * 3];
  pixel[0] = colour.red;
  pixel[1] = colour.green;
  pixel[2] = colour.blue;
}

void DrawCell(RgbImage& image, const Frame& frame, int row, int column, BlinkPhase phase) {
  const int index = row * kScreenColumns + column;
  const uint8_t character = frame.cells[2 * index];
  const uint8_t attribute = frame.cells[2 * index + 1];
  const Rgb& foreground = frame.colours[attribute & 0x0F];
  const Rgb& background = frame.colours[(attribute >> 4) & 0x07];
  const bool hidden = (attribute & 0x80) != 0 && !phase.charactersOn;
  const bool cursorHere = frame.cursorVisible && phase.cursorOn && frame.cursorRow == row + 1 &&
                          frame.cursorColumn == column + 1;
  const VgaGlyph& glyph = kVgaFont[character];
  const bool repeat = RepeatsEighthColumn(character);
  const int left = column * kRasterCellWidth;
  const int top = row * kRasterCellHeight;
  for (int line = 0; line < kRasterCellHeight; ++line) {
    const bool underline = cursorHere && line >= kCursorFirstScanLine && line <= kCursorLastScanLine;
    // Bits 8..0 of the scan line, left to right: the glyph's eight and the ninth.
    unsigned bits = hidden ? 0u : static_cast<unsigned>(glyph[line]) << 1;
    if (repeat) bits |= (bits >> 1) & 1u;
    for (int x = 0; x < kRasterCellWidth; ++x) {
      const bool lit = underline || ((bits >> (8 - x)) & 1u) != 0;
      PutPixel(image, left + x, top + line, lit ? foreground : background);
    }
  }
}

}  // namespace

bool RepeatsEighthColumn(uint8_t character) { return character >= 0xC0 && character <= 0xDF; }

RgbImage RasterizeFrame(const Frame& frame, BlinkPhase phase) {
  RgbImage image(static_cast<size_t>(kRasterWidth) * kRasterHeight * 3);
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) DrawCell(image, frame, row, column, phase);
  }
  return image;
}
