// The two application forms, run page by page from the first field to the
// end. They return only when the applicant aborts with Esc.
#pragma once

#include "output/art_class_picker.h"

void RunArtistForm(const ArtClassFlags& flags);
void RunBoardForm();
