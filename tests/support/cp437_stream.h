// Code page 437 output made readable for a UTF-8 terminal emulator, as a
// BBS caller's terminal shows it.
#pragma once

#include <string>
#include <string_view>

// The glyph bytes (32-126 and 128-255) become their UTF-8 characters;
// control bytes (0-31 and 127) pass unchanged, so escape sequences, whose
// other bytes are plain ASCII, do too. Byte by byte, so a stream may be cut
// anywhere.
std::string Cp437StreamToUtf8(std::string_view bytes);
