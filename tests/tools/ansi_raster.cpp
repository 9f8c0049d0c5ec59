// A sample drawn by the program's side, for the browser tests to compare
// the page's drawing with:
//
//   kvr_ansi_raster <sample file> <directory>
//
// plays the sample into its art grid and writes grid.bin, the grid as the
// browser gets it, and image.rgb, the pixel renderer's picture of the grid
// (bare RGB bytes, the grid's width x 9 by its rows x 16 pixels), with
// blinking characters on; blink-off.rgb with them off.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/vga.h"
#include "web/ansi_art.h"
#include "web/vga_raster.h"

namespace {

bool Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kvr_ansi_raster <sample file> <directory>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
    return 1;
  }
  const std::vector<uint8_t> sample{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const ArtGrid grid = InterpretArt(sample);
  const std::array<Rgb, 16> colours = PowerOnTextColours();
  const std::filesystem::path directory = argv[2];
  CellLook look;
  look.iceColours = grid.iceColours;
  const RgbImage image = RasterizeCells(grid.cells.data(), grid.width, grid.rows, colours, look);
  look.phase.charactersOn = false;
  const RgbImage blinkOff = RasterizeCells(grid.cells.data(), grid.width, grid.rows, colours, look);
  if (!Write(directory / "grid.bin", SampleForBrowser(sample)) || !Write(directory / "image.rgb", image) ||
      !Write(directory / "blink-off.rgb", blinkOff)) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}
