// The check-box list in which an artist ticks the classes they apply for.
#pragma once

#include "form/art_class_flags.h"

// Runs on the main screen; the flags are the result, all 0 after Esc.
void PickArtClasses(ArtClassFlags& flags);
