#include "shell/art_class_picker.h"

#include "platform/keys.h"
#include "screen/text_console.h"
#include "shell/main_menu.h"

namespace {

constexpr const char* kPickerKeyHelp =
    " cursor keys move bar - space to toggle yes/no - enter to accept - esc to abort";

// The mark between the brackets: character 23 of an item.
constexpr size_t kMarkIndex = 22;

// Fresh on every call, so every mark starts blank.
MenuItems ArtClassItems() {
  return {"",
          "    ansi artist      [ ]    ",
          "    ascii artist     [ ]    ",
          "    rip artist       [ ]    ",
          "    vga artist       [ ]    "};
}

int16_t& FlagOfItem(ArtClassFlags& flags, int item) {
  switch (item) {
    case 1:
      return flags.ansi;
    case 2:
      return flags.ascii;
    case 3:
      return flags.rip;
    default:
      return flags.vga;
  }
}

}  // namespace

void PickArtClasses(ArtClassFlags& flags) {
  SetColor(15, 0);
  Locate(22, 1);
  PrintText(kPickerKeyHelp, true);
  MenuItems items = ArtClassItems();
  int selection = 1;
  PaintMenuItems(items, selection);
  bool done = false;
  while (!done) {
    PaintMenuItems(items, selection);
    // A tap on a class ticks it, or takes its tick away.
    const std::string key = WaitForKeyOrTap(MenuItemTaps(items, selection, keys::kSpace));
    if (key == keys::kSpace) {
      // Flag and mark each toggle from their own value.
      int16_t& flag = FlagOfItem(flags, selection);
      flag = flag == 0 ? 1 : 0;
      char& mark = items[selection][kMarkIndex];
      mark = (mark == 'x' || mark == 'X') ? ' ' : 'x';
    } else if (key == keys::kEsc) {
      flags = ArtClassFlags{};
      done = true;
    } else if (key == keys::kEnter) {
      done = true;
    } else if (key == keys::kUp) {
      if (--selection == 0) selection = 4;
    } else if (key == keys::kDown) {
      if (++selection == 5) selection = 1;
    }
  }
}
