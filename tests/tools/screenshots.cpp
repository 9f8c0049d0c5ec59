// Pictures of the program as the VGA shows it: runs the real program on the
// headless platform to each screen below, draws the frame with the pixel
// renderer the browser page agrees with, and writes it as a PNG:
//
//   kvr_screenshots [--raw] <directory>
//
// main-menu, information, form, closing and sign-off. With --raw each is
// written as its bare RGB bytes (<name>.rgb, 720 x 400 x 3) instead, for the
// browser tests to compare a canvas with. For any other frame:
//
//   kvr_screenshots --frame <frame file> <directory>
//
// draws the frame in the file (4,000 cell bytes, the 16 colours as 48 bytes,
// then the cursor's row, column and visibility, a byte each) in the four
// blink phases, as <characters on 0/1><cursor on 0/1>.rgb.
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/main_loop.h"
#include "support/headless_run.h"
#include "web/vga_raster.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kSecond = 1000000;

struct Screen {
  const char* name;
  std::vector<std::string> keys;  // pressed three seconds apart, from the third second on
};

const std::vector<Screen>& Screens() {
  static const std::vector<Screen> screens = {
      {"main-menu", {}},
      {"information", {keys::kDown, keys::kDown, keys::kEnter}},
      {"form", {keys::kDown, keys::kEnter, "Z", "e", "d", " ", "N", "a", "s", "i", keys::kEnter, "Z", "N"}},
      {"closing",
       {keys::kDown, keys::kEnter, "Z", "e", "d", keys::kEnter, "Z", "N", keys::kEnter, keys::kPgDn, keys::kPgDn,
        keys::kPgDn, keys::kPgDn}},
      {"sign-off", {keys::kEsc}},
  };
  return screens;
}

// The last frame the program showed once the keys ran out or it ended; the
// application file a closing screen writes goes into a scratch directory.
bool ShootScreen(const Screen& screen, Frame& frame) {
  const fs::path home = fs::current_path();
  std::string scratch = (fs::temp_directory_path() / "kvr-screens-XXXXXX").string();
  if (mkdtemp(scratch.data()) == nullptr) return false;
  fs::current_path(scratch);
  HeadlessPlatform platform;
  int64_t at = 3 * kSecond;
  for (const std::string& key : screen.keys) {
    platform.PressAt(at, key);
    at += 3 * kSecond;
  }
  const HeadlessOutcome outcome = RunHeadless(platform, [] { Session session; RunMainLoop(session); });
  fs::current_path(home);
  fs::remove_all(scratch);
  frame = platform.lastFrame;
  return outcome.ended || outcome.keysExhausted;
}

bool WriteRaw(const fs::path& path, const RgbImage& image) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
  return std::fclose(file) == 0 && written;
}

bool WritePng(const fs::path& path, const RgbImage& image) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  volatile bool written = false;  // set between setjmp and a possible longjmp
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, kRasterWidth, kRasterHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kRasterHeight; ++y) {
      png_write_row(png, &image[static_cast<size_t>(y) * kRasterWidth * 3]);
    }
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && written;
}

bool ReadFrame(const char* path, Frame& frame) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  uint8_t bytes[kScreenBytes + 48 + 3];
  const bool whole = std::fread(bytes, 1, sizeof bytes, file) == sizeof bytes && std::fgetc(file) == EOF;
  std::fclose(file);
  if (!whole) return false;
  std::copy(bytes, bytes + kScreenBytes, frame.cells.begin());
  for (int c = 0; c < 16; ++c) {
    frame.colours[c] = {bytes[kScreenBytes + 3 * c], bytes[kScreenBytes + 3 * c + 1], bytes[kScreenBytes + 3 * c + 2]};
  }
  frame.cursorRow = bytes[kScreenBytes + 48];
  frame.cursorColumn = bytes[kScreenBytes + 49];
  frame.cursorVisible = bytes[kScreenBytes + 50] != 0;
  return frame.cursorRow >= 1 && frame.cursorRow <= kScreenRows && frame.cursorColumn >= 1 &&
         frame.cursorColumn <= kScreenColumns;
}

int DrawFramePhases(const char* framePath, const fs::path& directory) {
  Frame frame;
  if (!ReadFrame(framePath, frame)) {
    std::fprintf(stderr, "kvr_screenshots: %s is not a frame\n", framePath);
    return 1;
  }
  for (const bool charactersOn : {false, true}) {
    for (const bool cursorOn : {false, true}) {
      const std::string name = std::string(charactersOn ? "1" : "0") + (cursorOn ? "1" : "0") + ".rgb";
      if (!WriteRaw(directory / name, RasterizeFrame(frame, {charactersOn, cursorOn}))) {
        std::fprintf(stderr, "kvr_screenshots: %s cannot be written\n", (directory / name).c_str());
        return 1;
      }
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  const bool raw = argc == 3 && std::string(argv[1]) == "--raw";
  const bool frameFile = argc == 4 && std::string(argv[1]) == "--frame";
  if (argc != 2 && !raw && !frameFile) {
    std::fprintf(stderr, "usage: kvr_screenshots [--raw] <directory>\n"
                         "       kvr_screenshots --frame <frame file> <directory>\n");
    return 2;
  }
  const fs::path directory = fs::absolute(argv[argc - 1]);
  std::error_code error;
  fs::create_directories(directory, error);
  if (frameFile) return DrawFramePhases(argv[2], directory);
  for (const Screen& screen : Screens()) {
    Frame frame;
    if (!ShootScreen(screen, frame)) {
      std::fprintf(stderr, "kvr_screenshots: the %s screen was not reached\n", screen.name);
      return 1;
    }
    const fs::path path = directory / (std::string(screen.name) + (raw ? ".rgb" : ".png"));
    // Written beside its place and renamed, so no half picture is left.
    const fs::path temporary = fs::path(path).concat(".part");
    const RgbImage image = RasterizeFrame(frame);
    if (!(raw ? WriteRaw(temporary, image) : WritePng(temporary, image)) ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
      fs::remove(temporary, error);
      std::fprintf(stderr, "kvr_screenshots: %s cannot be written\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
