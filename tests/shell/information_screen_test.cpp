/*
 * Tests ShowInformation, which puts the header image on top, centres each line of InformationText
 * in 15 on 0 from row 9 down, and waits for Enter while ignoring other keys. The header is
 * compared with one painted on a screen cleared in 7 on 0. The last test walks the main menu to
 * the information entry and back, checking that the main screen returns.
 */
#include "shell/information_screen.h"

#include <gtest/gtest.h>

#include "platform/vga.h"
#include "screen/art_images.h"
#include "shell/main_loop.h"
#include "support/headless_run.h"

namespace {

// Reference cells: a screen cleared in 7 on 0 with the header image painted over it. Only its
// first six rows are compared.
ScreenCells HeaderOnBlack() {
  HeadlessPlatform platform;
  RunHeadless(platform, [] {
    SetColor(7, 0);
    ClearScreen();
    PaintHeaderImage();
  });
  return Console().cells;
}

TEST(InformationScreen, ShowsTheTextUnderTheHeaderAndIgnoresOtherKeys) {
  const ScreenCells header = HeaderOnBlack();
  HeadlessPlatform platform;
  for (const std::string& key : {keys::kEsc, keys::kUp, keys::kDown, keys::kLeft, keys::kF1, std::string("q")}) {
    platform.Press(key);
  }
  const HeadlessOutcome outcome = RunHeadless(platform, [] { ShowInformation(); });
  // None of the scripted keys is Enter, so the screen is still waiting when the script runs out.
  ASSERT_TRUE(outcome.keysExhausted) << "left on a key other than Enter";
  const Frame& frame = platform.lastFrame;
  // 6 * 160 bytes is six rows of 80 cells, each cell a character byte and an attribute byte.
  EXPECT_TRUE(std::equal(header.begin(), header.begin() + 6 * 160, frame.cells.begin())) << ScreenDump(frame.cells);
  for (int row : {7, 8, 23, 24, 25}) EXPECT_EQ(RowText(frame.cells, row), std::string(80, ' ')) << "row " << row;
  // Every line of the text centred on its row, (80 - length) / 2 rounded
  // down, in 15 on 0, and nothing else on the row.
  for (int i = 0; i < kInformationLines; ++i) {
    const int row = 9 + i;
    const std::string text(InformationText[i]);
    const int column = (80 - static_cast<int>(text.size())) / 2;
    std::string expected(80, ' ');
    // Columns are 1-based, so the text starts at string index column - 1.
    expected.replace(column - 1, text.size(), text);
    EXPECT_EQ(RowText(frame.cells, row), expected) << "row " << row;
    for (int c = column; c < column + static_cast<int>(text.size()); ++c) {
      EXPECT_EQ(AttrAt(frame.cells, row, c), 0x0F) << "row " << row << ", column " << c;
    }
  }
  // The words as the group wrote them, misspellings kept, where the
  // centring puts them: the 36-character first line at columns 22-57, the
  // 65-character fourth at 7-71.
  EXPECT_EQ(RowText(frame.cells, 9, 22, 57), "Information about KOLVAR PRODUCTIONS");
  EXPECT_EQ(RowText(frame.cells, 12, 7, 71), "We specialize in making Ansi & Ascii Screens/Logos, VGA Art, etc.");
  EXPECT_EQ(RowText(frame.cells, 17, 9, 70), "If you wanna be a KOlVAR member, make the application and send");
  EXPECT_EQ(RowText(frame.cells, 21, 17, 61), "The joinwright was totally coded by Talbrisk.");
  EXPECT_FALSE(frame.cursorVisible);
  ResetVirtualVga();
  EXPECT_EQ(frame.colours, VgaTextColours()) << "the screen is not faded in";
}

// Enter after Esc and Right returns from ShowInformation with every key used and without ending
// the program.
TEST(InformationScreen, EnterLeavesItAfterTheIgnoredKeys) {
  HeadlessPlatform platform;
  for (const std::string& key : {keys::kEsc, keys::kRight, keys::kEnter}) platform.Press(key);
  const HeadlessOutcome outcome = RunHeadless(platform, [] { ShowInformation(); });
  EXPECT_FALSE(outcome.keysExhausted);
  EXPECT_FALSE(outcome.ended);
  EXPECT_TRUE(platform.script.empty());
}

// Down twice reaches the information entry, Enter opens it and Enter leaves it. The main screen
// must then be back, with the first item highlighted, the header block at row 15 column 2, and no
// information text on row 9.
TEST(InformationScreen, TheMenuEntryComesBackToTheMainScreenOnItsFirstItem) {
  HeadlessPlatform platform;
  for (const std::string& key : {keys::kDown, keys::kDown, keys::kEnter, keys::kEnter}) platform.Press(key);
  const HeadlessOutcome outcome = RunHeadless(platform, [] { Session session; RunMainLoop(session); });
  ASSERT_TRUE(outcome.keysExhausted);
  const Frame& frame = platform.lastFrame;
  EXPECT_EQ(RowText(frame.cells, 17, 26, 53), "     artist application     ");
  EXPECT_EQ(AttrAt(frame.cells, 17, 26), 0x3F);
  EXPECT_EQ(RowText(frame.cells, 15, 2, 2), "█") << ScreenDump(frame.cells);
  EXPECT_EQ(RowText(frame.cells, 9).find("Information"), std::string::npos) << ScreenDump(frame.cells);
}

}  // namespace
