/*
 * Drives the main menu headlessly with scripted keys, then checks what the last frame shows and
 * what the menu returns. HighlightedItem reads the four item rows, checks each item's text and
 * that its attribute is the same across the row, and reports which row carries the highlight
 * attribute. Movement cases leave the menu waiting, so the key queue runs out. Choice cases end
 * the menu on Enter or Esc before the queue is spent. The ProgramEnd cases exit through Esc or the
 * quit item and must leave rows 9 to 24 blank, with the cursor at row 9, column 1.
 */
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <optional>

#include "shell/main_loop.h"
#include "support/headless_run.h"

namespace {

// Each text is exactly 28 characters, the width of columns 26 to 53 that HighlightedItem compares.
// Padding changes therefore break the comparison.
const char* const kItems[] = {"     artist application     ", "     board application      ",
                              "         information        ", "            quit            "};
// Compared with row 22, columns 1 to 79, so it must stay 79 characters long: 7 spaces, 65
// characters of text, 7 spaces.
const char* const kKeyHelp =
    "       user cursor keys to select option - enter to accept - esc to quit       ";

// The item rows as they stand: which item is highlighted, checking every
// item's text and colours on the way.
int HighlightedItem(const ScreenCells& cells) {
  // A result of 0 means no row carried 0x3F. A second such row fails the test instead of
  // overwriting the first.
  int highlighted = 0;
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(RowText(cells, 16 + i, 26, 53), kItems[i - 1]);
    const uint8_t attribute = AttrAt(cells, 16 + i, 26);
    for (int column = 26; column <= 53; ++column) EXPECT_EQ(AttrAt(cells, 16 + i, column), attribute);
    // 0x3F is taken as the highlight. Every other item must carry 0x08, so a third attribute fails
    // the test rather than counting as unhighlighted.
    if (attribute == 0x3F) {
      EXPECT_EQ(highlighted, 0) << "two items highlighted";
      highlighted = i;
    } else {
      EXPECT_EQ(attribute, 0x08) << "item " << i;
    }
  }
  return highlighted;
}

TEST(MainMenu, StartsOnTheFirstItemUnderTheKeyHelp) {
  HeadlessPlatform platform;
  // No keys are queued, so the loop waits at the menu until the empty queue ends the run. The last
  // frame is therefore the freshly opened menu.
  const HeadlessOutcome outcome = RunHeadless(platform, [] { Session session; RunMainLoop(session); });
  ASSERT_TRUE(outcome.keysExhausted);
  const Frame& frame = platform.lastFrame;
  EXPECT_EQ(HighlightedItem(frame.cells), 1);
  EXPECT_EQ(RowText(frame.cells, 22, 1, 79), kKeyHelp);
  EXPECT_EQ(AttrAt(frame.cells, 22, 1), 0x0F);
  // Rows 23 to 25 must be blank across all 80 columns.
  for (int row = 23; row <= 25; ++row) EXPECT_EQ(RowText(frame.cells, row), std::string(80, ' '));
  EXPECT_FALSE(frame.cursorVisible);
}

struct MoveCase {
  const char* name;
  std::vector<std::string> keys;
  int highlighted;
};

// Gives gtest the case name to print in place of a dump of the struct's bytes.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MainMenuMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MainMenuMoves, MovesTheBar) {
  HeadlessPlatform platform;
  for (const std::string& key : GetParam().keys) platform.Press(key);
  // RunMainMenu is called directly, without the main loop. Movement keys never return from it, so
  // the queue must run out.
  const HeadlessOutcome outcome = RunHeadless(platform, [] { RunMainMenu(); });
  ASSERT_TRUE(outcome.keysExhausted);
  EXPECT_EQ(HighlightedItem(platform.lastFrame.cells), GetParam().highlighted);
}

// Up on the first item wraps to 4, and Up then Down goes 4 to 1. In the last case only the leading
// Down moves the bar, so it ends on item 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainMenuMoves,
    ::testing::Values(MoveCase{"DownOnce", {keys::kDown}, 2},
                      MoveCase{"UpFromFirstWrapsToLast", {keys::kUp}, 4},
                      MoveCase{"DownFromLastWrapsToFirst", {keys::kUp, keys::kDown}, 1},
                      MoveCase{"OtherKeysAreIgnored",
                               {keys::kDown, keys::kLeft, keys::kRight, keys::kHome, keys::kEnd, "a", "7",
                                " ", keys::kTab, keys::kF1, keys::kPgDn},
                               2}),
    [](const auto& info) { return std::string(info.param.name); });

struct ChoiceCase {
  const char* name;
  std::vector<std::string> keys;
  MenuChoice choice;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class MainMenuChoices : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(MainMenuChoices, ReturnsTheChoice) {
  HeadlessPlatform platform;
  for (const std::string& key : GetParam().keys) platform.Press(key);
  std::optional<MenuChoice> choice;
  const HeadlessOutcome outcome = RunHeadless(platform, [&] { choice = RunMainMenu(); });
  // Enter or Esc returns before the queue is empty, so keysExhausted must be false.
  EXPECT_FALSE(outcome.keysExhausted);
  EXPECT_EQ(choice, GetParam().choice);
}

// EnterOnInformation: two Ups go from item 1 to 4 to 3. EnterOnQuit: one Up wraps to item 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainMenuChoices,
    ::testing::Values(ChoiceCase{"EnterOnFirst", {keys::kEnter}, MenuChoice::kArtist},
                      ChoiceCase{"EnterOnBoard", {keys::kDown, keys::kEnter}, MenuChoice::kBoard},
                      ChoiceCase{"EnterOnInformation", {keys::kUp, keys::kUp, keys::kEnter}, MenuChoice::kInformation},
                      ChoiceCase{"EnterOnQuit", {keys::kUp, keys::kEnter}, MenuChoice::kQuit},
                      ChoiceCase{"Esc", {keys::kDown, keys::kEsc}, MenuChoice::kEscape}),
    [](const auto& info) { return std::string(info.param.name); });

class ProgramEnd : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ProgramEnd, EndsOnTheExitScreen) {
  HeadlessPlatform platform;
  for (const std::string& key : GetParam()) platform.Press(key);
  const HeadlessOutcome outcome = RunHeadless(platform, [] { Session session; RunMainLoop(session); });
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.status, 0);
  // Both the console state and the last frame must put the cursor at row 9, column 1.
  EXPECT_EQ(Console().row, 9);
  EXPECT_EQ(Console().column, 1);
  EXPECT_EQ(platform.lastFrame.cursorRow, 9);
  EXPECT_EQ(platform.lastFrame.cursorColumn, 1);
  for (int row = 9; row <= 24; ++row) EXPECT_EQ(RowText(platform.lastFrame.cells, row), std::string(80, ' '));
}

INSTANTIATE_TEST_SUITE_P(ByEscAndByQuit, ProgramEnd,
                         ::testing::Values(std::vector<std::string>{keys::kEsc},
                                           std::vector<std::string>{keys::kUp, keys::kEnter}));

TEST(MainMenu, ReopensOnTheFirstItemAfterAnActivity) {
  HeadlessPlatform platform;
  // The artist application: the class picker left with Esc ticks no class,
  // so the menu comes straight back.
  platform.Press(keys::kEnter);
  platform.Press(keys::kEsc);
  // The queue runs out at the reopened menu, so the last frame is that menu, not the class picker.
  const HeadlessOutcome outcome = RunHeadless(platform, [] { Session session; RunMainLoop(session); });
  ASSERT_TRUE(outcome.keysExhausted);
  EXPECT_EQ(HighlightedItem(platform.lastFrame.cells), 1);
  EXPECT_EQ(RowText(platform.lastFrame.cells, 22, 1, 79), kKeyHelp);
}

}  // namespace
