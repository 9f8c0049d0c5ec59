// The main bar menu and the painter of four-item bar menus it shares with
// the art class picker.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Esc, or the item 1-4 chosen with Enter.
enum class MenuChoice : int16_t { kEscape = 0, kArtist = 1, kBoard = 2, kInformation = 3, kQuit = 4 };

// Four 28-character items at indices 1-4 (index 0 is unused).
using MenuItems = std::array<std::string, 5>;

MenuChoice RunMainMenu();
// Rows 17-20 from column 26: each item in 8 on 0, the selected one in 15 on 3.
void PaintMenuItems(const MenuItems& items, int selected);
