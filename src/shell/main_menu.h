// The main bar menu and the painter of four-item bar menus it shares with
// the art class picker.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/tap_targets.h"

// Esc, or the item 1-4 chosen with Enter.
enum class MenuChoice : int16_t { kEscape = 0, kArtist = 1, kBoard = 2, kInformation = 3, kQuit = 4 };

// Four 28-character items at indices 1-4 (index 0 is unused).
using MenuItems = std::array<std::string, 5>;

// Where the items stand: item i on row kMenuTopRow + i - 1 from kMenuColumn.
inline constexpr int kMenuTopRow = 17;
inline constexpr int kMenuColumn = 26;

MenuChoice RunMainMenu();
// Rows 17-20 from column 26: each item in 8 on 0, the selected one in 15 on 3.
void PaintMenuItems(const MenuItems& items, int selected);
// A tap on an item: the moves of the bar from the selected item to it, then
// `act`, the key that acts on the item under the bar.
TapTargets MenuItemTaps(const MenuItems& items, int selected, const std::string& act);
