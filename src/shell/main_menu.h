// The main bar menu and the painter of four-item bar menus it shares with
// the art class picker.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// 0: Esc; 1-4: the item chosen with Enter.
using MenuChoice = int16_t;

inline constexpr MenuChoice kMenuEscape = 0;
inline constexpr MenuChoice kMenuArtist = 1;
inline constexpr MenuChoice kMenuBoard = 2;
inline constexpr MenuChoice kMenuInformation = 3;
inline constexpr MenuChoice kMenuQuit = 4;

// Four 28-character items at indices 1-4 (index 0 is unused).
using MenuItems = std::array<std::string, 5>;

MenuChoice RunMainMenu();
// Rows 17-20 from column 26: each item in 8 on 0, the selected one in 15 on 3.
void PaintMenuItems(const MenuItems& items, int selected);
