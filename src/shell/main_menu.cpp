#include "shell/main_menu.h"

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
    Locate(16 + i, 26);
    PrintText(items[i], true);
  }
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
    const std::string key = WaitForKey();
    if (key == keys::kEsc) {
      result = MenuChoice::kEscape;
      done = true;
    } else if (key == keys::kEnter) {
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
