#include "shell/information_screen.h"

#include <gtest/gtest.h>

#include "platform/vga.h"
#include "screen/art_images.h"
#include "shell/main_loop.h"
#include "support/headless_run.h"

namespace {

const char* const kExpectedText[kInformationLines] = {
    "Information about KOLVAR PRODUCTIONS",
    "",
    "KOLVAR PRODUCTIONS is an ART based group from Brazil (SP).",
    "We specialize in making Ansi & Ascii Screens/Logos, VGA Art, etc.",
    "",
    "KOLVAR is not a closed group, so, we've made this apply program",
    "to the ones who wanna try to enter in KOLVAR.",
    "",
    "If you wanna be a KOlVAR member, make the application and send",
    "the results to us!",
    "",
    "",
    "The joinwright was totally coded by Talbrisk.",
    "The program artwork was also done by Talbrisk.",
};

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
  ASSERT_TRUE(outcome.keysExhausted) << "left on a key other than Enter";
  const Frame& frame = platform.lastFrame;
  EXPECT_TRUE(std::equal(header.begin(), header.begin() + 6 * 160, frame.cells.begin())) << ScreenDump(frame.cells);
  for (int row : {7, 8, 23, 24, 25}) EXPECT_EQ(RowText(frame.cells, row), std::string(80, ' ')) << "row " << row;
  for (int i = 0; i < kInformationLines; ++i) {
    const int row = 9 + i;
    const std::string text = kExpectedText[i];
    EXPECT_EQ(InformationText[i], text);
    // Centred by (80 - length) / 2, rounded down: the 36-character first
    // line takes columns 22-57, the 65-character fourth columns 7-71.
    const int column = (80 - static_cast<int>(text.size())) / 2;
    std::string expected(80, ' ');
    expected.replace(column - 1, text.size(), text);
    EXPECT_EQ(RowText(frame.cells, row), expected) << "row " << row;
    for (int c = column; c < column + static_cast<int>(text.size()); ++c) {
      EXPECT_EQ(AttrAt(frame.cells, row, c), 0x0F) << "row " << row << ", column " << c;
    }
  }
  EXPECT_EQ(RowText(frame.cells, 9, 22, 57), kExpectedText[0]);
  EXPECT_EQ(RowText(frame.cells, 12, 7, 71), kExpectedText[3]);
  EXPECT_FALSE(frame.cursorVisible);
  ResetVirtualVga();
  EXPECT_EQ(frame.colours, VgaTextColours()) << "the screen is not faded in";
}

TEST(InformationScreen, EnterLeavesItAfterTheIgnoredKeys) {
  HeadlessPlatform platform;
  for (const std::string& key : {keys::kEsc, keys::kRight, keys::kEnter}) platform.Press(key);
  const HeadlessOutcome outcome = RunHeadless(platform, [] { ShowInformation(); });
  EXPECT_FALSE(outcome.keysExhausted);
  EXPECT_FALSE(outcome.ended);
  EXPECT_TRUE(platform.script.empty());
}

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
