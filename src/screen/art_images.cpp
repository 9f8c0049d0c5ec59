#include "screen/art_images.h"

// The pictures are drawn in a later change; until then the painters leave
// the screen as it is.
void PaintMainImage() {}
void PaintHeaderImage() {}
void PaintSignOffImage() {}
