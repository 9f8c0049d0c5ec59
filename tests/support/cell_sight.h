// What a cell shows, compared as a reader sees it. Blanks and block glyphs
// are shapes of colour: a terminal may be sent a full block as a blank on
// its colour, or an upper half block as a lower one with the colours
// swapped, and the picture is the same.
#pragma once

#include <cstdint>
#include <string>

struct CellSight {
  char32_t glyph = U' ';
  int32_t fg = 0;  // 24-bit values, or palette indices: the same kind in both cells compared
  int32_t bg = 0;
  bool blink = false;
};

// The same colours in the same quarters for shapes; the same glyph and the
// colours that show for anything else. A glyph in its background's colour
// shows as a blank.
bool SameSight(const CellSight& shown, const CellSight& wanted);
// A text equal for cells that look the same.
std::string SightKey(const CellSight& cell);
