/*
 * Tests the artist and board closing sequences after rows 1 to 25 have been painted with their
 * letters. Each first page is typed into rows 8 to 22 with pauses that a present hook times. Only
 * Enter moves on from a page, and a key pressed during a pause ends that pause and is still used
 * for the prompt. A second Enter reaches a sign-off screen that ends the program with status 0.
 * TypewriterLine is checked frame by frame for its three attributes per character and for its
 * timing.
 */
#include "shell/closing_screens.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/vga.h"
#include "support/headless_run.h"

namespace {

using Rows = std::vector<std::string>;  // from row 8 on; the rest of the area is blank

// Matched exactly against rows 8 onward, with spelling and spacing kept, after each row is padded
// to 80 columns.
const Rows kArtistFirstPage = {
    " Finished! Thanks for filling in this this form!",
    " Now, you have to create a ZIP or ARJ file and send it to KOLVAR PRODUCTIONS.",
    "",
    " This ZIP file should contain:",
    " 1. The text file generated (ab-kvr.app)",
    " 2. Samples of your artwork. You should provide solid samples in the skills",
    "    you're applying for - something like 5 files for each class. Note that",
    "    the artwork must show your skills, NOT only in doing a certain style of",
    "    art, but also in creating different stuff with the same quality. Please",
    "    consider that your aproval depends of your ability to be creative, and",
    "    not only of the works you've made. And although there's a limit of at",
    "    least 5 files for samples, there's no limit of how much files can be sent",
    "    in the pack. ;) Send as much files as you wish, IF you think it's useful.",
    "",
    "Press enter...",
};

// The board pages are shown with an empty stem: the file is then "-kvr.app".
const Rows kBoardFirstPage = {
    " Finished! Thanks for filling in this this form!",
    " Now, you have to create a ZIP or ARJ file and send it to KOLVAR PRODUCTIONS.",
    " This ZIP file should contain:",
    "",
    " 1. The text file generated (-kvr.app)",
    " 2. Samples of your BBS's artwork - some menus, some welcome screens and",
    "    stuff. Also, send logos of your board affiliations.",
    "",
    "Press enter...",
};

// Both variants show this page after the first Enter.
const Rows kSecondPage = {
    "",
    " After creating it, send the ZIP/ARJ file to KOLVAR PRODUCTIONS, attached",
    " (or uuencoded) in an e-mail message. This message should be sent to:",
    "         ->  apply@kolvar.example  <-",
    "",
    " You'll be notified soon.",
    "",
    " - Talbrisk",
    "",
    "",
    "",
    "",
    "Press enter...",
};

struct Variant {
  const char* name;
  // The sequence under test; it receives the stem through ClosingFacts.
  void (*show)(const ClosingFacts& facts);
  const char* stem;
  // Rows expected on the first page, from row 8.
  Rows firstPage;
  std::vector<int> pauseRows;  // the cursor's row during each pause of the first page
  const char* reminder;        // sign-off row 9
};

void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

// The stems differ: "ab" yields ab-kvr.app, while "" yields -kvr.app. Each file name shows up in
// its variant's first page and reminder.
const Variant kArtist{"Artist", ShowArtistClosing, "ab", kArtistFirstPage, {9, 11, 12, 13},
                      "Don't forget to pack the file ab-kvr.app and samples of your newest artwork and"};
const Variant kBoard{"Board", ShowBoardClosing, "", kBoardFirstPage, {9, 10, 12, 13},
                     "Don't forget to pack the file -kvr.app and samples of your board artwork and"};

// Pads a row to the full 80 columns that RowText returns; the text must fit in 80 columns.
std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// The form screen as the closing screens find it: every row marked, the
// text area too, so that both what is cleared and what is kept show.
void PaintFormScreenStandIn() {
  SetColor(7, 0);
  for (int row = 1; row <= 25; ++row) {
    Locate(row, 1);
    PrintText(std::string(80, static_cast<char>('A' + row - 1)), false);
  }
}

// Rows 8 to 22 must hold the page, with missing entries blank. Rows 1, 7 and 23 to 25 must keep
// their letters, and row 8 column 2 must end in attribute 0x0F.
void ExpectClosingArea(const ScreenCells& cells, const Rows& rows) {
  for (int row = 8; row <= 22; ++row) {
    const size_t index = static_cast<size_t>(row - 8);
    EXPECT_EQ(RowText(cells, row), Padded(index < rows.size() ? rows[index] : "")) << "row " << row;
  }
  for (int row : {1, 7, 23, 24, 25}) {
    EXPECT_EQ(RowText(cells, row), std::string(80, static_cast<char>('A' + row - 1))) << "row " << row;
  }
  EXPECT_EQ(AttrAt(cells, 8, 2), 0x0F);  // typed text ends bright white
}

struct ClosingRun {
  HeadlessPlatform platform;
  HeadlessOutcome outcome;
  std::vector<int> pauseRows;  // cursor row whenever the program sat still for half a second or more
};

void RunClosing(ClosingRun& run, const Variant& v) {
  int64_t lastTime = 0;
  int lastRow = 0;
  // Called on each present. A gap of 500,000 microseconds or more since the previous present
  // counts as a pause, and the row recorded is the previous frame's cursor row, where the cursor
  // sat during the gap. lastTime starts at 0, so a first present later than half a second also
  // counts.
  run.platform.onPresent = [&](const Frame& frame) {
    if (run.platform.nowMicros - lastTime >= 500000) run.pauseRows.push_back(lastRow);
    lastTime = run.platform.nowMicros;
    lastRow = frame.cursorRow;
  };
  run.outcome = RunHeadless(run.platform, [&] {
    PaintFormScreenStandIn();
    // The facts carry the variant's stem, default group details and an empty string.
    v.show({v.stem, GroupDetails{}, ""});
  });
}

class ClosingScreens : public ::testing::TestWithParam<Variant> {};

// With no keys scripted, the run stops at the first page's Enter prompt, so the last frame shows
// that page with the cursor hidden.
TEST_P(ClosingScreens, FirstPageWaitsForEnterWithTheFrameKept) {
  ClosingRun run;
  RunClosing(run, GetParam());
  ASSERT_TRUE(run.outcome.keysExhausted);
  ExpectClosingArea(run.platform.lastFrame.cells, GetParam().firstPage);
  EXPECT_FALSE(run.platform.lastFrame.cursorVisible);
  EXPECT_EQ(run.pauseRows, GetParam().pauseRows);
}

// x, F1, Esc and Up are all consumed without leaving the page. Enter then shows the second page,
// where the run stops for want of keys.
TEST_P(ClosingScreens, OnlyEnterLeavesAPageAndNoPauseFollowsOnTheSecond) {
  ClosingRun run;
  for (const std::string& key : {std::string("x"), keys::kF1, keys::kEsc, keys::kUp, keys::kEnter}) {
    run.platform.Press(key);
  }
  RunClosing(run, GetParam());
  ASSERT_TRUE(run.outcome.keysExhausted);
  EXPECT_TRUE(run.platform.script.empty());
  ExpectClosingArea(run.platform.lastFrame.cells, kSecondPage);
  EXPECT_FALSE(run.platform.lastFrame.cursorVisible);
  // Keys typed ahead do not shorten the pauses.
  EXPECT_EQ(run.pauseRows, GetParam().pauseRows);
}

// Enter at 300,000 microseconds falls in the first pause, so that gap never reaches 500,000
// microseconds and drops out of the list; the same Enter then leaves the first page.
TEST_P(ClosingScreens, AKeyDuringAPauseEndsItAndStaysForThePrompt) {
  ClosingRun run;
  run.platform.PressAt(300000, keys::kEnter);  // during the pause after the first line
  RunClosing(run, GetParam());
  ASSERT_TRUE(run.outcome.keysExhausted);
  ExpectClosingArea(run.platform.lastFrame.cells, kSecondPage);
  const std::vector<int> laterPauses(GetParam().pauseRows.begin() + 1, GetParam().pauseRows.end());
  EXPECT_EQ(run.pauseRows, laterPauses);
}

// Two Enters pass both pages. Rows 9, 10 and 12 hold the sign-off text and the cursor ends at row
// 14 column 1. The last frame's palette equals the default text colours, with colour 15 not black.
TEST_P(ClosingScreens, EndOnTheSignOffScreenWithTheReminder) {
  ClosingRun run;
  run.platform.Press(keys::kEnter);
  run.platform.Press(keys::kEnter);
  RunClosing(run, GetParam());
  ASSERT_TRUE(run.outcome.ended);
  EXPECT_EQ(run.outcome.status, 0);
  const Frame& frame = run.platform.lastFrame;
  EXPECT_EQ(RowText(frame.cells, 9), Padded(GetParam().reminder));
  EXPECT_EQ(RowText(frame.cells, 10), Padded("to send it to apply@kolvar.example."));
  EXPECT_EQ(RowText(frame.cells, 12), Padded("Read the APP file for more details."));
  for (int row : {11, 13, 14, 22, 23, 24}) EXPECT_EQ(RowText(frame.cells, row), std::string(80, ' ')) << row;
  EXPECT_EQ(RowText(frame.cells, 25), std::string(80, 'Y'));  // the screen clear leaves row 25
  EXPECT_EQ(frame.cursorRow, 14);
  EXPECT_EQ(frame.cursorColumn, 1);
  EXPECT_EQ(frame.colours, VgaTextColours());  // faded back in: the last screen stays visible
  EXPECT_NE(frame.colours[15], Rgb{});
}

INSTANTIATE_TEST_SUITE_P(Variants, ClosingScreens, ::testing::Values(kArtist, kBoard),
                         [](const auto& info) { return std::string(info.param.name); });

// Each character is shown over three presents, in 0x08, then 0x07, then 0x0F, while the next cell
// stays blank in 0x07. "ab" thus takes six presents, matching the 6 * 1500 spin steps on the
// clock, and the line end moves the cursor from row 5 to row 6 column 1.
TEST(TypewriterLine, ShowsEveryCharacterInThreeColoursThenEndsTheLine) {
  HeadlessPlatform platform;
  std::vector<std::pair<uint8_t, uint8_t>> firstCell, secondCell;  // attribute per present
  platform.onPresent = [&](const Frame& frame) {
    firstCell.push_back({CharAt(frame.cells, 5, 10), AttrAt(frame.cells, 5, 10)});
    secondCell.push_back({CharAt(frame.cells, 5, 11), AttrAt(frame.cells, 5, 11)});
  };
  int endRow = 0, endColumn = 0;
  RunHeadless(platform, [&] {
    Locate(5, 10);
    TypewriterLine("ab");
    endRow = CursorRow();
    endColumn = CursorColumn();
  });
  using Cell = std::pair<uint8_t, uint8_t>;
  const Cell blank{' ', 0x07};
  EXPECT_EQ(firstCell, (std::vector<Cell>{{'a', 0x08}, {'a', 0x07}, {'a', 0x0F}, {'a', 0x0F}, {'a', 0x0F}, {'a', 0x0F}}));
  EXPECT_EQ(secondCell, (std::vector<Cell>{blank, blank, blank, {'b', 0x08}, {'b', 0x07}, {'b', 0x0F}}));
  EXPECT_EQ(platform.nowMicros, 6 * 1500 * kSpinStepMicros);
  EXPECT_EQ(endRow, 6);
  EXPECT_EQ(endColumn, 1);
}

// Empty text presents nothing and takes no time. It leaves attribute 0x03 from SetColor(3, 0)
// unchanged and still moves the cursor to the next row.
TEST(TypewriterLine, EmptyTextOnlyEndsTheLine) {
  HeadlessPlatform platform;
  uint8_t attribute = 0;
  int endRow = 0;
  RunHeadless(platform, [&] {
    SetColor(3, 0);
    Locate(5, 10);
    TypewriterLine("");
    attribute = CurrentAttribute();
    endRow = CursorRow();
  });
  EXPECT_EQ(attribute, 0x03);
  EXPECT_EQ(endRow, 6);
  EXPECT_EQ(platform.nowMicros, 0);
}

}  // namespace
