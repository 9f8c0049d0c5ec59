// Characters code page 437 lacks, typed as the nearest it has: a letter
// with an accent the PC cannot show becomes its base letter (ã a, ł l,
// ş s), or keeps the accent where code page 437 has that letter with it
// (ǖ ü); ligatures and a few typographic marks become their plain forms
// (œ oe, ’ ').
#pragma once

#include <string>

// The code page 437 bytes the character is typed as; empty when it has no
// such form at all.
std::string FoldToCp437(char32_t codePoint);
