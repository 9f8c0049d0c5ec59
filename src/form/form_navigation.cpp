#include "form/form_navigation.h"

#include "shell/main_loop.h"

// The forms come in a later change; until then a form goes straight back to
// the main screen.
void RunArtistForm(const ArtClassFlags&) { ShowMainScreen(); }
void RunBoardForm() { ShowMainScreen(); }
