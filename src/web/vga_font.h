// The VGA's 8x16 character shapes in code page 437 order, generated at build
// time from the console font (see codegen/glyph_table_generator.cpp). Row 0
// is the top; bit 7 of a row byte is the leftmost pixel. The pixel renderer
// draws with it and the page gets the same 4,096 bytes.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

using VgaGlyph = std::array<uint8_t, kGlyphHeight>;
using VgaFont = std::array<VgaGlyph, 256>;
static_assert(sizeof(VgaFont) == 256 * kGlyphHeight, "the table is sent to the page as it lies in memory");

extern const VgaFont kVgaFont;
