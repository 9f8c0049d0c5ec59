/*
 * Runs the main bar menu: the key help goes on row 22, then each pass repaints the four items with
 * the bar on the selection and waits for a key or a tap. Up and Down move the bar and wrap past
 * either end. Enter returns the selected item's number as its MenuChoice, and Esc returns kEscape.
 * A tap becomes the keys that move the bar to the tapped item and then act on it.
 */
#include "shell/main_menu.h"

#include <cstdlib>

#include "platform/keys.h"
#include "screen/text_console.h"

namespace {

constexpr const char* kMainKeyHelp =
    "       user cursor keys to select option - enter to accept - esc to quit       ";

MenuItems MainMenuItems() {
  return {"",
          "     artist application     ",
          "     board application      ",
          "         information        ",
          "            quit            "};
}

}  // namespace

void PaintMenuItems(const MenuItems& items, int selected) {
  for (int i = 1; i <= 4; ++i) {
    SetColor(8, 0);
    if (i == selected) SetColor(15, 3);
    Locate(kMenuTopRow - 1 + i, kMenuColumn);
    PrintText(items[i], true);
  }
}

TapTargets MenuItemTaps(const MenuItems& items, int selected, const std::string& act) {
  TapTargets targets;
  for (int i = 1; i <= 4; ++i) {
    const int row = kMenuTopRow - 1 + i;
    TapTarget target{row, kMenuColumn, row, kMenuColumn + static_cast<int>(items[i].size()) - 1, {}};
    // Tapping item 4 with item 1 selected gives three kDown keys and then act, so no move goes
    // through the wrap.
    target.keys.assign(static_cast<size_t>(std::abs(i - selected)), i > selected ? keys::kDown : keys::kUp);
    target.keys.push_back(act);
    targets.push_back(std::move(target));
  }
  return targets;
}

MenuChoice RunMainMenu() {
  SetColor(15, 0);
  Locate(22, 1);
  PrintText(kMainKeyHelp, true);
  const MenuItems items = MainMenuItems();
  int selection = 1;
  MenuChoice result = MenuChoice::kEscape;
  bool done = false;
  while (!done) {
    PaintMenuItems(items, selection);
    // A tap on an item opens it, as a touch screen's buttons do.
    const std::string key = WaitForKeyOrTap(MenuItemTaps(items, selection, keys::kEnter));
    if (key == keys::kEsc) {
      result = MenuChoice::kEscape;
      done = true;
    } else if (key == keys::kEnter) {
      // Items 1-4 carry the same numbers as kArtist to kQuit.
      result = static_cast<MenuChoice>(selection);
      done = true;
    } else if (key == keys::kUp) {
      if (--selection == 0) selection = 4;
    } else if (key == keys::kDown) {
      if (++selection == 5) selection = 1;
    }
  }
  return result;
}
