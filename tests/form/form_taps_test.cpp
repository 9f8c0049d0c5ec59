// Taps on a form page, through the headless platform: a tap on another
// field's prompt or box moves the focus there, as its keys would, and
// typing goes into it; a tap on anything else does nothing.
#include <gtest/gtest.h>

#include "form/form_navigation.h"
#include "support/headless_run.h"

namespace {

struct FormTapCase {
  const char* name;
  std::vector<std::string> keysFirst;  // before the taps, with the pages turned
  std::vector<TapCell> taps;
  int cursorRow;  // the screen row the focus stands on then
  int cursorColumn;
};

void PrintTo(const FormTapCase& c, std::ostream* os) { *os << c.name; }

class FormTaps : public ::testing::TestWithParam<FormTapCase> {};

// The artist form with the ansi class: 1 General Info, 2 Scene Information,
// 3 Ansi Art Information (rows 5 and 9 blank), 4 Final Comments (two
// captions above the first field).
TEST_P(FormTaps, MoveTheFocusToTheTappedField) {
  const FormTapCase& c = GetParam();
  HeadlessPlatform platform;
  for (const std::string& key : c.keysFirst) platform.Press(key);
  for (const TapCell& tap : c.taps) platform.Tap(tap.row, tap.column);
  platform.Press("7");
  const HeadlessOutcome outcome = RunHeadless(platform, [] { RunArtistForm({1, 0, 0, 0}); });
  ASSERT_TRUE(outcome.keysExhausted);
  EXPECT_EQ(platform.lastFrame.cursorRow, c.cursorRow) << ScreenDump(platform.lastFrame.cells);
  EXPECT_EQ(platform.lastFrame.cursorColumn, c.cursorColumn);
  EXPECT_EQ(CharAt(platform.lastFrame.cells, c.cursorRow, c.cursorColumn - 1), '7') << "typed where the focus went";
}

const std::vector<std::string> kToAnsi = {keys::kPgDn, keys::kPgDn};
const std::vector<std::string> kToFinal = {keys::kPgDn, keys::kPgDn, keys::kPgDn};

INSTANTIATE_TEST_SUITE_P(
    Cells, FormTaps,
    ::testing::Values(
        // General Info: prompts of 18 columns, boxes from column 20 (the
        // cursor stands after the 7 typed).
        FormTapCase{"APromptsFirstColumn", {}, {{12, 1}}, 12, 21},
        FormTapCase{"TheLastBoxsClosingBracket", {}, {{22, 78}}, 22, 21},
        FormTapCase{"PastTheBracket", {}, {{22, 79}}, 10, 21},
        FormTapCase{"TheFocusedField", {}, {{10, 30}}, 10, 21},
        FormTapCase{"TheHeaderAndTheKeyHelp", {}, {{8, 10}, {9, 1}, {23, 1}, {24, 10}}, 10, 21},
        FormTapCase{"DownThenUp", {}, {{20, 30}, {12, 19}}, 12, 21},
        FormTapCase{"AShortBoxsClosingBracket", {}, {{13, 22}}, 13, 21},
        FormTapCase{"PastAShortBox", {}, {{13, 23}}, 10, 21},
        // Ansi Art Information: the blank rows take no focus and are skipped on the way.
        FormTapCase{"OverTheBlankRows", kToAnsi, {{19, 5}}, 19, 44},
        FormTapCase{"ABlankRow", kToAnsi, {{14, 20}, {18, 5}}, 10, 44},
        FormTapCase{"UpOverABlankRow", kToAnsi, {{21, 1}, {15, 30}}, 15, 44},
        // Final Comments: the captions take no focus.
        FormTapCase{"BelowTheCaptions", kToFinal, {{22, 40}}, 22, 4},
        FormTapCase{"ACaption", kToFinal, {{10, 5}, {11, 5}}, 12, 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
