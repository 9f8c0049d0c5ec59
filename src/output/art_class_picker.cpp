#include "output/art_class_picker.h"

// The picker comes in a later change; until then no class is chosen.
void PickArtClasses(ArtClassFlags& flags) { flags = ArtClassFlags{}; }
