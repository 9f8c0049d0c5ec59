// A small inbox of known applications, for the staff's listing, the
// review board and the on_application command:
//   19970309T140559Z-0001  artist (ansi, vga) "Ñandú", na-kvr.app, two
//                          e-mail rows, 3 samples (one in a subfolder; a
//                          link there is no sample), accepted by talbrisk
//   19970309T140559Z-0002  board "Sysop Sam", ss-kvr.app, no samples, new
//   19970310T000000Z-0001  zz-kvr.app that is no application file, new
// beside a hidden folder being built, a folder that is no reference and a
// stray file, none of which is an application.
#pragma once

#include <filesystem>
#include <string>

#include "form/form_model.h"

// The artist's and the board's forms as the fixture fills them in.
FormModel FixtureArtistForm();
FormModel FixtureBoardForm();

// Builds the inbox in dir (which exists and is empty); folders 0700 and
// files 0600.
void MakeFixtureInbox(const std::filesystem::path& dir);
