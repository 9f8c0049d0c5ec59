// Taps on the main menu and the art class picker, through the headless
// platform: a tapped cell becomes the keys that reach the item there.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "shell/art_class_picker.h"
#include "shell/main_loop.h"
#include "shell/main_menu.h"
#include "support/headless_run.h"

namespace {

// A key pressed, or a tap on a cell (row 0: a key).
struct Touch {
  // Pressed only when tap.row is 0.
  std::string key;
  // Value-initialised to row 0, which Script reads as "press the key".
  TapCell tap{};
};

// Leaves the key empty. A tap never needs one, because Script uses the key only when the row is 0.
Touch At(int row, int column) { return {{}, {row, column}}; }
Touch Key(const std::string& key) { return {key, {}}; }

// Taps and key presses are queued in one sequence, in the order given.
void Script(HeadlessPlatform& platform, const std::vector<Touch>& touches) {
  for (const Touch& touch : touches) {
    if (touch.tap.row == 0) {
      platform.Press(touch.key);
    } else {
      platform.Tap(touch.tap.row, touch.tap.column);
    }
  }
}

// Returns the first of rows 17 to 20 whose column 26 has 0x3F, or 0 when none does. The same rows
// hold the menu items and the class picker's items.
int HighlightedRow(const ScreenCells& cells) {
  for (int row = 17; row <= 20; ++row) {
    if (AttrAt(cells, row, 26) == 0x3F) return row;
  }
  return 0;
}

struct MenuTapCase {
  const char* name;
  std::vector<Touch> touches;
  // When this is nullopt, the menu still waits when the run ends.
  std::optional<MenuChoice> choice;  // nothing: the menu still waits
  int highlightedRow;                // where it still waits
};

void PrintTo(const MenuTapCase& c, std::ostream* os) { *os << c.name; }

class MenuTaps : public ::testing::TestWithParam<MenuTapCase> {};

TEST_P(MenuTaps, OpenTheTappedItem) {
  const MenuTapCase& c = GetParam();
  HeadlessPlatform platform;
  Script(platform, c.touches);
  std::optional<MenuChoice> choice;
  const HeadlessOutcome outcome = RunHeadless(platform, [&] { choice = RunMainMenu(); });
  EXPECT_EQ(choice, c.choice);
  // A choice means a tap ended the menu before the queue ran out. Without one, every touch was
  // spent and the menu is still waiting.
  EXPECT_EQ(outcome.keysExhausted, !c.choice.has_value());
  if (!c.choice) {
    // highlightedRow is only read while the menu waits. The 0 in choosing cases is never checked.
    EXPECT_EQ(HighlightedRow(platform.lastFrame.cells), c.highlightedRow);
  }
}

// Items cover rows 17 to 20, columns 26 to 53, so taps at column 25 or 54 miss. A tap opens its
// item wherever the bar is: two Downs put the bar on row 19, and a tap on row 17 still gives the
// artist item. Taps on rows 1, 16, 21 and 22 change nothing.
INSTANTIATE_TEST_SUITE_P(
    Cells, MenuTaps,
    ::testing::Values(
        MenuTapCase{"BoardAtItsFirstColumn", {At(18, 26)}, MenuChoice::kBoard, 0},
        MenuTapCase{"QuitAtItsLastColumn", {At(20, 53)}, MenuChoice::kQuit, 0},
        MenuTapCase{"TheHighlightedItem", {At(17, 40)}, MenuChoice::kArtist, 0},
        MenuTapCase{"AboveTheBar", {Key(keys::kDown), Key(keys::kDown), At(17, 30)}, MenuChoice::kArtist, 0},
        MenuTapCase{"BelowTheBar", {Key(keys::kDown), At(19, 30)}, MenuChoice::kInformation, 0},
        MenuTapCase{"LeftOfAnItem", {At(18, 25)}, std::nullopt, 17},
        MenuTapCase{"RightOfAnItem", {Key(keys::kDown), At(18, 54)}, std::nullopt, 18},
        MenuTapCase{"TheKeyHelpBelow", {At(22, 40), At(16, 40), At(21, 40)}, std::nullopt, 17},
        MenuTapCase{"NothingThenInformation", {At(1, 1), At(19, 26)}, MenuChoice::kInformation, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct PickerTapCase {
  const char* name;
  std::vector<Touch> touches;  // Enter follows
  // Four characters in the order ansi, ascii, rip, vga, matching rows 17 to 20. An 'x' means that
  // class must be ticked.
  const char* marks;
  int highlightedRow;
};

void PrintTo(const PickerTapCase& c, std::ostream* os) { *os << c.name; }

class PickerTaps : public ::testing::TestWithParam<PickerTapCase> {};

TEST_P(PickerTaps, TickTheTappedClass) {
  const PickerTapCase& c = GetParam();
  HeadlessPlatform platform;
  Script(platform, c.touches);
  // Enter ends the picker after the scripted touches, so the queue must not run out.
  platform.Press(keys::kEnter);
  ArtClassFlags flags{};
  const HeadlessOutcome outcome = RunHeadless(platform, [&] { PickArtClasses(flags); });
  ASSERT_FALSE(outcome.keysExhausted);
  // Same order as the item rows and the marks string.
  const int16_t ticked[] = {flags.ansi, flags.ascii, flags.rip, flags.vga};
  for (int item = 1; item <= 4; ++item) {
    const bool marked = c.marks[item - 1] == 'x';
    EXPECT_EQ(ticked[item - 1], marked ? 1 : 0) << item;
    // Each ticked item shows its x in column 48 of its row.
    EXPECT_EQ(CharAt(Console().cells, 16 + item, 48), marked ? 'x' : ' ') << item;
  }
  EXPECT_EQ(HighlightedRow(Console().cells), c.highlightedRow);
}

// A tap anywhere on an item, its mark column 48 included, toggles that class and moves the bar to
// it. Tapping twice clears the tick. In AfterTheKeys, Up wraps the bar to vga and space ticks it
// before the tap ticks ascii. Taps off the items leave the bar on row 17.
INSTANTIATE_TEST_SUITE_P(
    Cells, PickerTaps,
    ::testing::Values(PickerTapCase{"Ascii", {At(18, 30)}, " x  ", 18},
                      PickerTapCase{"TheMarkItself", {At(20, 48)}, "   x", 20},
                      PickerTapCase{"VgaThenAnsi", {At(20, 26), At(17, 53)}, "x  x", 17},
                      PickerTapCase{"TwiceTakesTheTickAway", {At(19, 40), At(19, 40)}, "    ", 19},
                      PickerTapCase{"AfterTheKeys", {Key(keys::kUp), Key(" "), At(18, 40)}, " x x", 18},
                      PickerTapCase{"OffTheItems", {At(18, 25), At(21, 30), At(22, 5)}, "    ", 17}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole way by taps: the menu's item, two classes, the fields of every
// page tapped in an order of their own and typed into; only Enter and PgDn
// are keys, as the page's key bar gives them.
TEST(Taps, CompleteAnArtistApplication) {
  namespace fs = std::filesystem;
  const fs::path home = fs::current_path();
  // mkdtemp fills in the XXXXXX in place, so the path must sit in a writable buffer such as the
  // string's own data.
  std::string dir = (fs::temp_directory_path() / "kvr-app-taps-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  // The application file is written into the current directory, so the run happens in a fresh
  // temporary one.
  fs::current_path(dir);
  HeadlessPlatform platform;
  // Queues one key per character, the way typing arrives.
  const auto type = [&](const std::string& text) {
    for (char character : text) platform.Press(std::string(1, character));
  };
  platform.Tap(17, 40);  // artist application
  platform.Tap(20, 30);  // vga
  platform.Tap(18, 30);  // ascii
  platform.Press(keys::kEnter);
  // General Info
  platform.Tap(11, 5);
  type("PT");
  platform.Tap(10, 5);
  type("Pixel Tapper");
  platform.Tap(21, 30);
  type("pt@example.org");
  platform.Press(keys::kPgDn);
  // Scene Information
  platform.Tap(14, 5);
  type("ACiD");
  platform.Press(keys::kPgDn);
  // Ascii Art Information: row 5, past the blank row 4
  platform.Tap(14, 41);
  type("9");
  platform.Press(keys::kPgDn);
  // Vga Art Information: row 6, then row 1 above it
  platform.Tap(15, 60);
  type("rendered");
  platform.Tap(10, 1);
  type("3");
  platform.Press(keys::kPgDn);
  // Final Comments: the last row
  platform.Tap(22, 3);
  type("Tapped in.");
  platform.Press(keys::kPgDn);
  platform.Press(keys::kEnter);
  platform.Press(keys::kEnter);
  const HeadlessOutcome outcome = RunHeadless(platform, [] { Session session; RunMainLoop(session); });
  // Read before the directory is restored and removed. The checks below then work on the text in
  // memory.
  std::ifstream in("pt-kvr.app", std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  // The working directory is restored before any check runs, so a failure does not leave the
  // process inside the removed directory.
  fs::current_path(home);
  fs::remove_all(dir);
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.status, 0);
  for (const char* line : {"      Your handle: Pixel Tapper", "  2-letter abbrev: PT", "        E-Mail(s): pt@example.org",
                           "  Previous groups: ACiD", "  From 0-10, how do you clasify yourself: 9",
                           "            Years you've been making vga: 3",
                           "                  Type of vga art you do: rendered", "  Tapped in."}) {
    // Each line must stand whole between CRLF line ends, so a line that only begins with the
    // expected text does not pass.
    EXPECT_NE(text.find(std::string("\r\n") + line + "\r\n"), std::string::npos) << line << "\n" << text;
  }
  // Only vga and ascii were tapped in the class picker, so no Ansi or Rip section may appear.
  EXPECT_EQ(text.find("Ansi Art"), std::string::npos) << "no class but the two tapped";
  EXPECT_EQ(text.find("Rip Art"), std::string::npos);
  EXPECT_NE(text.find("Vga Art Information"), std::string::npos);
}

}  // namespace
