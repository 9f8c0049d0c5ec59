#include "form/page_slide.h"

// The slide comes in a later change.
void SlidePage(int, int, const FormModel&) {}
