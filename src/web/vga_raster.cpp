/*
 * Paints a grid of character/attribute pairs into an RGB image, one 9x16 block per cell.
 * RasterizeCells walks the cells row by row, DrawCell paints each cell's 16 scan lines, and
 * PutPixel writes straight into the shared image. RasterizeFrame fixes the frame's look (no iCE
 * colours, its own cursor) and draws the whole screen.
 */
#include "web/vga_raster.h"

#include "web/vga_font.h"

namespace {

// The grid being drawn and the image it is drawn into.
struct Canvas {
  RgbImage& image;
  int width;  // pixels
};

void PutPixel(Canvas& canvas, int x, int y, const Rgb& colour) {
  // The offset is (y * width + x) * 3; for example, x=10, y=2, width 720 gives (1440 + 10) * 3 =
  // 4350.
  uint8_t* pixel = &canvas.image[(static_cast<size_t>(y) * canvas.width + x) * 3];
  pixel[0] = colour.red;
  pixel[1] = colour.green;
  pixel[2] = colour.blue;
}

void DrawCell(Canvas& canvas, uint8_t character, uint8_t attribute, int row, int column,
              const std::array<Rgb, 16>& colours, const CellLook& look) {
  const Rgb& foreground = colours[attribute & 0x0F];
  // Without iCE colours only bits 4-6 count: attribute 0x9E gives background 1, while with iCE
  // colours it gives 9.
  const Rgb& background = colours[(attribute >> 4) & (look.iceColours ? 0x0F : 0x07)];
  const bool hidden = !look.iceColours && (attribute & 0x80) != 0 && !look.phase.charactersOn;
  // The cursor is 1-based and row/column are 0-based, hence the +1.
  const bool cursorHere = look.cursorVisible && look.phase.cursorOn && look.cursorRow == row + 1 &&
                          look.cursorColumn == column + 1;
  const VgaGlyph& glyph = kVgaFont[character];
  const bool repeat = RepeatsEighthColumn(character);
  const int left = column * kRasterCellWidth;
  const int top = row * kRasterCellHeight;
  for (int line = 0; line < kRasterCellHeight; ++line) {
    const bool underline = cursorHere && line >= kCursorFirstScanLine && line <= kCursorLastScanLine;
    // Bits 8..0 of the scan line, left to right: the glyph's eight and the ninth.
    unsigned bits = hidden ? 0u : static_cast<unsigned>(glyph[line]) << 1;
    // Bit 0, the ninth column, starts empty; repeat copies bit 1 into it, so glyph byte 0x01
    // becomes 0x02, then 0x03.
    if (repeat) bits |= (bits >> 1) & 1u;
    for (int x = 0; x < kRasterCellWidth; ++x) {
      const bool lit = underline || ((bits >> (8 - x)) & 1u) != 0;
      PutPixel(canvas, left + x, top + line, lit ? foreground : background);
    }
  }
}

}  // namespace

bool RepeatsEighthColumn(uint8_t character) { return character >= 0xC0 && character <= 0xDF; }

RgbImage RasterizeCells(const uint8_t* cells, int columns, int rows, const std::array<Rgb, 16>& colours,
                        const CellLook& look) {
  RgbImage image(static_cast<size_t>(columns) * kRasterCellWidth * rows * kRasterCellHeight * 3);
  Canvas canvas{image, columns * kRasterCellWidth};
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const size_t index = static_cast<size_t>(row) * columns + column;
      DrawCell(canvas, cells[2 * index], cells[2 * index + 1], row, column, colours, look);
    }
  }
  return image;
}

RgbImage RasterizeFrame(const Frame& frame, BlinkPhase phase) {
  const CellLook look{.iceColours = false,
                      .phase = phase,
                      .cursorVisible = frame.cursorVisible,
                      .cursorRow = frame.cursorRow,
                      .cursorColumn = frame.cursorColumn};
  return RasterizeCells(frame.cells.data(), kScreenColumns, kScreenRows, frame.colours, look);
}
