// The check-box list in which an artist ticks the classes they apply for.
#pragma once

#include <cstdint>

// Each 0 (not chosen) or 1 (chosen).
struct ArtClassFlags {
  int16_t ansi = 0;
  int16_t ascii = 0;
  int16_t rip = 0;
  int16_t vga = 0;
};

// Runs on the main screen; the flags are the result, all 0 after Esc.
void PickArtClasses(ArtClassFlags& flags);
