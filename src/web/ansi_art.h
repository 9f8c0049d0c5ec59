// An applicant's sample as it was made to be seen: the bytes of an ANSI,
// ASCII, NFO, DIZ or plain text file played into a grid of text cells the
// way a PC's ANSI driver draws them, and the SAUCE record's fields a
// reviewer reads. Pure functions of the bytes; nothing here does I/O.
//
// What is drawn: the bytes before the first EOF byte (1Ah), and never the
// SAUCE record or its comment block. The grid is as wide as the SAUCE
// record's TInfo1 for character data (ASCII, ANSi, ANSiMation, PCBoard,
// Avatar, TundraDraw) when that lies in 1..kMaxArtWidth, 80 otherwise, and
// as tall as the lowest row written or erased. It starts light grey on black
// (attribute 07h), so plain text is simply text without escapes.
//
//   CR        to column 1
//   LF        to column 1 of the next row (text from Unix has LF alone)
//   TAB       to the next multiple of 8, never past the last column
//   BS        one column left, never past the first
//   BEL       nothing
//   other     drawn with its glyph, control bytes included; the column
//             after the last is column 1 of the next row at once, as on DOS
//   ESC [ ... CSI with up to kMaxCsiParameters numbers (more are read and
//             dropped; a number stops growing at kMaxCsiNumber):
//     A B C D   cursor up, down, right, left by n (0 or none is 1)
//     H f       cursor to row;column, 1-based from the top of the grid
//     s u       save and restore the cursor
//     J         erase below (0), above (1) or all and home the cursor (2)
//     K         erase to the line's end (0), its start (1) or all of it (2)
//     m         0 reset, 1 bold (bright foreground), 22 not bold, 5 and 6
//               blink, 25 not blink, 7 reverse, 27 not reverse, 30-37 and
//               39 foreground, 40-47 and 49 background, 90-97 bright
//               foreground, 100-107 bright background (the blink bit)
//   anything else after ESC, and a CSI with a private marker (< = > ?) or
//   any other final byte, is read to its end and does nothing; a byte that
//   cannot be part of a CSI ends it unfinished and is read as text.
//
// Erased cells are blanks in the current attribute. Nothing is drawn below
// row kMaxArtRows; erases together touch at most kMaxErasedCells cells, so a
// file of endless erases costs no more than a file of text.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/platform.h"
#include "web/sauce_record.h"

inline constexpr int kDefaultArtWidth = 80;
inline constexpr int kMaxArtWidth = 320;
inline constexpr int kMaxArtRows = 5000;
inline constexpr int kMaxCsiParameters = 16;
inline constexpr int kMaxCsiNumber = 9999;
inline constexpr int64_t kMaxErasedCells = int64_t{16} * kMaxArtWidth * kMaxArtRows;
inline constexpr uint8_t kArtDefaultAttribute = 0x07;

// The cells row by row, two bytes each: the character, then its attribute
// (bits 0-3 foreground, 4-6 background, bit 7 blink, or with iceColours the
// fourth bit of the background).
struct ArtGrid {
  int width = kDefaultArtWidth;
  int rows = 0;
  bool iceColours = false;
  std::vector<uint8_t> cells;
};

// Plays the sample into a grid (width and iCE colours from its record).
ArtGrid InterpretArt(std::span<const uint8_t> bytes);

// The grid for the browser, in one block of bytes, little-endian:
//
//   0  u16  width in cells (1..kMaxArtWidth)
//   2  u16  rows (0..kMaxArtRows)
//   4  u8   flags: kArtIceColoursFlag when bit 7 of an attribute brightens
//           the background instead of blinking
//   5  48   the 16 colours, red, green, blue a byte each
//   53      width x rows cells, row by row: the character byte, then the
//           attribute byte
inline constexpr int kArtHeaderBytes = 53;
inline constexpr uint8_t kArtIceColoursFlag = 0x01;

std::vector<uint8_t> EncodeArtGrid(const ArtGrid& grid, const std::array<Rgb, 16>& colours);

// The sample played and encoded in the VGA's power-on colours: the bytes a
// page hands the art module (/review/ansi.js) to draw.
std::vector<uint8_t> SampleForBrowser(std::span<const uint8_t> bytes);
