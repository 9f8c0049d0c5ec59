// The real terminal as the platform: raw keyboard input, the 80 x 25 screen
// drawn at the top-left in UTF-8 with 24-bit or 256-colour SGR, and the
// terminal given back on every way out.
#pragma once

// Makes the terminal the active platform. When standard input or output is
// not a terminal it says so on standard error and returns false, before
// anything is drawn.
bool StartTerminalPlatform();
