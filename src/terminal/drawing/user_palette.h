// The user's own 16 palette entries, asked for at start-up (one OSC 4 with
// all 16 queries) and given back exactly as the terminal answered them: a
// palette set at run time (a theme a shell script set) comes back too, which
// resetting to the terminal's built-in colours (OSC 104) would lose.
#pragma once

#include <array>
#include <string>
#include <string_view>

// The top of the 256-colour table's grey ramp, entries 240-255: where the
// terminal answers for all of them, the program draws and fades in these.
inline constexpr int kGreyRampTop = 240;

struct UserPalette {
  // Each entry's colour as the terminal answered it ("rgb:cdcd/0000/0000");
  // empty where it did not answer, or answered in a form not given back.
  std::array<std::string, 16> entries;
  std::array<std::string, 16> greyRampTop;  // entries 240-255 likewise
  friend bool operator==(const UserPalette&, const UserPalette&) = default;
};

// One OSC 4 asking for entries first to end - 1 (0-15 by default).
std::string PaletteQueryBytes(int first = 0, int end = 16);

// Takes an OSC 4 answer (one or several entries, ended by ST or BEL) into
// the palette. True when the report is an OSC 4 answer at all, whether or
// not its colours could be kept: only "rgb:" with one to four hex digits a
// channel is kept, so nothing but a colour is ever sent back.
bool ReadPaletteAnswer(UserPalette& palette, std::string_view report);

// Every one of entries 240-255 answered in a form that can be given back.
bool GreyRampTopAnswered(const UserPalette& palette);

// What gives the palette back: one OSC 4 setting the entries that answered
// to their answers, and OSC 104 resetting the ones that did not; the 16
// from base on (0 or kGreyRampTop).
std::string PaletteGiveBackBytes(const UserPalette& palette, int base = 0);
