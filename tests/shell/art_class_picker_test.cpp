/*
 * Tests PickArtClasses, which runs a four-item class menu from scripted keys. Up and Down move the
 * highlight with wrap-around, space toggles the highlighted item's mark, Enter copies the marks
 * into the ArtClassFlags and Esc clears every flag. Each case checks the flags, the marks and
 * highlight left on screen, and the help line. Two more tests check that marks do not carry from
 * one call to the next, and that accepting with nothing ticked sends the main loop back to its
 * menu without a fade.
 */
#include "shell/art_class_picker.h"

#include <gtest/gtest.h>

#include "shell/main_loop.h"
#include "support/headless_run.h"

namespace {

using namespace keys;

struct PickCase {
  const char* name;
  std::vector<std::string> keys;  // ends with Enter or Esc
  ArtClassFlags flags;
  const char* marks;  // the mark of each item as the picker left it
  // The 1-based item left highlighted, drawn in 0x3F while the others are 0x08.
  int selected;
};

void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

class Picker : public ::testing::TestWithParam<PickCase> {};

TEST_P(Picker, TicksClassesWithMarks) {
  const PickCase& c = GetParam();
  HeadlessPlatform platform;
  for (const std::string& key : c.keys) platform.Press(key);
  ArtClassFlags flags{};
  const HeadlessOutcome outcome = RunHeadless(platform, [&] { PickArtClasses(flags); });
  // This stays false only if the picker returned on the final Enter or Esc rather than waiting for
  // more keys.
  EXPECT_FALSE(outcome.keysExhausted);
  EXPECT_EQ(flags.ansi, c.flags.ansi);
  EXPECT_EQ(flags.ascii, c.flags.ascii);
  EXPECT_EQ(flags.rip, c.flags.rip);
  EXPECT_EQ(flags.vga, c.flags.vga);
  // The picker leaves its help line and items on the screen.
  const ScreenCells& cells = Console().cells;
  EXPECT_EQ(RowText(cells, 22, 1, 79),
            " cursor keys move bar - space to toggle yes/no - enter to accept - esc to abort");
  const char* const names[] = {"ansi artist ", "ascii artist", "rip artist  ", "vga artist  "};
  // Items sit on rows 17 to 20, columns 26 to 53: four blanks, the 12-character name, five blanks,
  // the bracketed mark and four blanks, 28 columns in all.
  for (int item = 1; item <= 4; ++item) {
    EXPECT_EQ(RowText(cells, 16 + item, 26, 53),
              std::string("    ") + names[item - 1] + "     [" + c.marks[item - 1] + "]    ")
        << item;
    EXPECT_EQ(AttrAt(cells, 16 + item, 26), item == c.selected ? 0x3F : 0x08) << item;
  }
}

// From item 1, the keys Down, space, Down, Down, space tick items 2 and 4 and end on item 4. Up
// from item 1 wraps to item 4, and Down from item 4 wraps back to item 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, Picker,
    ::testing::Values(
        PickCase{"EnterWithoutMarks", {kEnter}, {0, 0, 0, 0}, "    ", 1},
        PickCase{"SpaceTicksTheSelectedItem", {" ", kEnter}, {1, 0, 0, 0}, "x   ", 1},
        PickCase{"SpaceTwiceUnticks", {" ", " ", kEnter}, {0, 0, 0, 0}, "    ", 1},
        PickCase{"AsciiAndVga", {kDown, " ", kDown, kDown, " ", kEnter}, {0, 1, 0, 1}, " x x", 4},
        PickCase{"UpFromFirstSelectsFourth", {kUp, " ", kEnter}, {0, 0, 0, 1}, "   x", 4},
        PickCase{"DownFromFourthSelectsFirst", {kUp, kDown, " ", kEnter}, {1, 0, 0, 0}, "x   ", 1},
        PickCase{"OtherKeysChangeNothing",
                 {kDown, "x", "a", kLeft, kRight, kHome, kPgDn, kTab, kBackspace, kEnter},
                 {0, 0, 0, 0}, "    ", 2},
        PickCase{"EscClearsEveryFlagButLeavesTheMarks",
                 {" ", kDown, " ", kDown, " ", kDown, " ", kEsc},
                 {0, 0, 0, 0}, "xxxx", 4}),
    [](const auto& info) { return std::string(info.param.name); });

// The first call ticks ansi and accepts. The second starts with nothing marked, so Esc leaves ansi
// at 0 and the row shows an empty mark.
TEST(Picker, StartsAfreshOnEveryCall) {
  HeadlessPlatform platform;
  for (const char* key : {" ", "\r", "\x1b"}) platform.Press(key);
  ArtClassFlags first{};
  ArtClassFlags second{};
  RunHeadless(platform, [&] {
    PickArtClasses(first);
    PickArtClasses(second);
  });
  EXPECT_EQ(first.ansi, 1);
  EXPECT_EQ(second.ansi, 0);
  EXPECT_EQ(RowText(Console().cells, 17, 26, 53), "    ansi artist      [ ]    ");
}

// Enter opens the picker from the first menu item, the two spaces tick and then untick ansi, and
// Enter accepts with nothing ticked. The loop then waits at the menu until the keys run out.
TEST(Picker, NoClassGoesBackToTheMenuWithoutAFade) {
  HeadlessPlatform platform;
  platform.Press(kEnter);  // artist application
  platform.Press(" ");
  platform.Press(" ");
  platform.Press(kEnter);
  const HeadlessOutcome outcome = RunHeadless(platform, [] { Session session; RunMainLoop(session); });
  ASSERT_TRUE(outcome.keysExhausted);
  // As many frames as the start-up fade and one wait at the menu: no fade ran.
  HeadlessPlatform menuOnly;
  RunHeadless(menuOnly, [] { Session session; RunMainLoop(session); });
  EXPECT_EQ(platform.frameCount, menuOnly.frameCount);
  const ScreenCells& cells = platform.lastFrame.cells;
  EXPECT_EQ(RowText(cells, 22, 1, 79),
            "       user cursor keys to select option - enter to accept - esc to quit       ");
  EXPECT_EQ(RowText(cells, 17, 26, 53), "     artist application     ");
  EXPECT_EQ(AttrAt(cells, 17, 26), 0x3F);
}

}  // namespace
