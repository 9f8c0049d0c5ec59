// The user's own 16 palette entries, asked for at start-up (one OSC 4 with
// all 16 queries) and given back exactly as the terminal answered them: a
// palette set at run time (a theme a shell script set) comes back too, which
// resetting to the terminal's built-in colours (OSC 104) would lose.
#pragma once

#include <array>
#include <string>
#include <string_view>

struct UserPalette {
  // Each entry's colour as the terminal answered it ("rgb:cdcd/0000/0000");
  // empty where it did not answer, or answered in a form not given back.
  std::array<std::string, 16> entries;
  friend bool operator==(const UserPalette&, const UserPalette&) = default;
};

// One OSC 4 asking for entries 0-15.
std::string PaletteQueryBytes();

// Takes an OSC 4 answer (one or several entries, ended by ST or BEL) into
// the palette. True when the report is an OSC 4 answer at all, whether or
// not its colours could be kept: only "rgb:" with one to four hex digits a
// channel is kept, so nothing but a colour is ever sent back.
bool ReadPaletteAnswer(UserPalette& palette, std::string_view report);

// What gives the palette back: one OSC 4 setting the entries that answered
// to their answers, and OSC 104 resetting the ones that did not.
std::string PaletteGiveBackBytes(const UserPalette& palette);
