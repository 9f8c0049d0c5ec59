// The three built-in pictures and their painters. Each picture is stored as
// its byte count followed by character/attribute pairs, in screen order from
// row 1, column 1, and painted straight into the screen cells.
#pragma once

void PaintMainImage();     // rows 1-21
void PaintHeaderImage();   // rows 1-6
void PaintSignOffImage();  // rows 1-8, overlay: an empty character or a 0 attribute leaves the cell
