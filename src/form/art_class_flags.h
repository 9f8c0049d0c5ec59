// The art classes an artist applies for, which decide the artist form's pages.
#pragma once

#include <cstdint>

// Each 0 (not chosen) or 1 (chosen).
struct ArtClassFlags {
  int16_t ansi = 0;
  int16_t ascii = 0;
  int16_t rip = 0;
  int16_t vga = 0;
};
