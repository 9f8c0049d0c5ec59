// The three built-in pictures and their painters. Each picture is stored as
// a list of values: its byte count, then one character/attribute pair per
// cell in screen order from row 1, column 1, the character a one-byte quoted
// code page 437 text and the attribute a three-digit number, for example
//   3360,
//   "█",007,"▀",015,...
// The tables are generated at build time from the drawings in
// src/screen/art/ and painted straight into the screen cells.
#pragma once

#include <string_view>

struct ArtImage {
  std::string_view storedValues;  // comma- or line-separated values
};

extern const ArtImage MainImage;     // 3360 bytes, rows 1-21
extern const ArtImage HeaderImage;   // 960 bytes, rows 1-6
extern const ArtImage SignOffImage;  // 1280 bytes, rows 1-8

enum class ArtPaintMode {
  kOpaque,   // every pair writes its character and its attribute
  kOverlay,  // an empty character or a 0 attribute leaves that part of the cell
};

// Reads the table from its first value and pokes it into the screen cells;
// the cursor, the text position and the current colour stay as they are.
void PaintArtImage(const ArtImage& image, ArtPaintMode mode);

void PaintMainImage();     // rows 1-21
void PaintHeaderImage();   // rows 1-6
void PaintSignOffImage();  // rows 1-8, overlay
