// The way out: what gives the terminal back, where the cursor is left for
// the shell, and the last picture drawn in colours of its own so that it
// looks the same once the user's palette is back.
#pragma once

#include <string>

#include "platform/platform.h"
#include "terminal/drawing/terminal_output.h"
#include "terminal/drawing/user_palette.h"

// Everything the program set, given back (TerminalResetBytes); on the
// palette path the user's entries exactly as the terminal answered them.
std::string GiveBackBytes(const TerminalFeatures& features, const UserPalette& palette);

// The cursor on a fresh line below the 25 rows: row 26 where the terminal
// has one, else its last row and then a line feed, which scrolls the
// picture up a row. After the attributes are reset, so the new line is
// blank in the terminal's own colours.
std::string BelowPictureBytes(int terminalRows);

// The frame drawn again over what the terminal shows, in direct colour
// (24-bit, else the nearest of the 256-colour table), so that it keeps its
// colours when the terminal's palette changes back. Empty where the
// terminal's own palette is not in use, in plain ANSI (a door's caller) or
// where the screen is not drawn.
std::string DirectColourRedraw(const TerminalScreen& screen, const Frame& frame, bool trueColour);
