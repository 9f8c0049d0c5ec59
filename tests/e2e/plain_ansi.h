// What the PC's ANSI driver, BBS callers' terminals and the Linux console
// all read of SGR: reset, bold, blink and the eight colours each way.
#pragma once

#include <string>

// True when every SGR in the stream keeps to that; otherwise the first
// that does not is put in offending.
bool OnlyPlainAnsiColours(const std::string& stream, std::string& offending);
