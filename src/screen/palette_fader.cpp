/*
 * Drives the VGA DAC through its ports. FadeOut first records all 256 entries in savedPalette,
 * then lowers every channel by one per retrace. FadeIn raises each channel by one per retrace
 * until it reaches that record. Each fade runs 64 steps, enough to take a 6-bit DAC channel
 * through its whole range. FadeIn with no FadeOut before it finds a saved table of zeros and
 * leaves the palette as it is.
 */
#include "screen/palette_fader.h"

#include "platform/vga.h"
#include "screen/text_console.h"

namespace {

// Written only by FadeOut and ResetSavedPalette. FadeIn reads it as its target.
SavedPaletteTable savedPalette;
constexpr int kFadeSteps = 64;

}  // namespace

SavedPaletteTable& SavedPalette() { return savedPalette; }

void ResetSavedPalette() { savedPalette = SavedPaletteTable{}; }

void ReadPaletteEntry(int index, PaletteEntry& entry) {
  // A mask of 0xFF lets every bit of the pixel value pick the entry.
  OutPort(kDacPixelMaskPort, 0xFF);
  // After the index is set, three reads from the data port give red, green and blue in that order.
  OutPort(kDacReadIndexPort, static_cast<uint8_t>(index));
  entry.red = InPort(kDacDataPort);
  entry.green = InPort(kDacDataPort);
  entry.blue = InPort(kDacDataPort);
}

void WritePaletteEntry(int index, const PaletteEntry& entry) {
  OutPort(kDacPixelMaskPort, 0xFF);
  OutPort(kDacWriteIndexPort, static_cast<uint8_t>(index));
  OutPort(kDacDataPort, static_cast<uint8_t>(entry.red));
  OutPort(kDacDataPort, static_cast<uint8_t>(entry.green));
  OutPort(kDacDataPort, static_cast<uint8_t>(entry.blue));
}

void WaitForRetrace() {
  // Spins until the status bit shows a retrace. It returns at once if one is already under way.
  while ((InPort(kInputStatusPort) & kVerticalRetraceBit) == 0) {
  }
}

void FadeOut() {
  PaletteEntry entry;
  for (int index = 0; index < 256; ++index) {
    ReadPaletteEntry(index, entry);
    savedPalette.red[index] = entry.red;
    savedPalette.green[index] = entry.green;
    savedPalette.blue[index] = entry.blue;
  }
  for (int step = 0; step < kFadeSteps; ++step) {
    WaitForRetrace();
    for (int index = 0; index < 256; ++index) {
      ReadPaletteEntry(index, entry);
      // A channel at 42 reaches 0 at step 42 and stays there for the remaining steps.
      if (entry.red > 0) --entry.red;
      if (entry.green > 0) --entry.green;
      if (entry.blue > 0) --entry.blue;
      WritePaletteEntry(index, entry);
    }
    // The frame that begins at this retrace shows what this step wrote, so
    // a fade is 64 frames and its last one shows where it ended.
    PresentFrame();
  }
}

void FadeIn() {
  PaletteEntry entry;
  for (int step = 0; step < kFadeSteps; ++step) {
    WaitForRetrace();
    for (int index = 0; index < 256; ++index) {
      ReadPaletteEntry(index, entry);
      // A channel climbs by one per step and stops at its saved value, so every entry reaches it
      // within 64 steps.
      if (entry.red < savedPalette.red[index]) ++entry.red;
      if (entry.green < savedPalette.green[index]) ++entry.green;
      if (entry.blue < savedPalette.blue[index]) ++entry.blue;
      WritePaletteEntry(index, entry);
    }
    PresentFrame();
  }
}
