// The fades between screens: the whole VGA palette dims to black in 64
// steps, one per vertical retrace, and comes back to the saved colours.
#pragma once

#include <array>
#include <cstdint>

struct PaletteEntry {
  int16_t red = 0;
  int16_t green = 0;
  int16_t blue = 0;
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

// The palette as FadeOut found it; FadeIn brings every entry back to it.
struct SavedPaletteTable {
  std::array<int16_t, 256> red{};
  std::array<int16_t, 256> green{};
  std::array<int16_t, 256> blue{};
};

SavedPaletteTable& SavedPalette();
void ResetSavedPalette();  // all zero, as at program start

void ReadPaletteEntry(int index, PaletteEntry& entry);
void WritePaletteEntry(int index, const PaletteEntry& entry);
void WaitForRetrace();
void FadeOut();
void FadeIn();
