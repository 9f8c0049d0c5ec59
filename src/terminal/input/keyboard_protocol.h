// The keyboard protocol's disambiguate mode: where the terminal answers the
// query with its flags (CSI ? flags u), the program pushes the mode, in which
// Esc comes as CSI 27 u and never as a lone ESC, so it needs no wait; every
// way out pops it again, after everything else.
#pragma once

inline constexpr const char* kKeyboardProtocolQuery = "\x1b[?u";
inline constexpr const char* kKeyboardProtocolPush = "\x1b[>1u";
inline constexpr const char* kKeyboardProtocolPop = "\x1b[<u";
