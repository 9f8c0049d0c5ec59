/*
 * Tests focus movement between form fields in three ways. A table of cases runs MoveFocus
 * directly. A Summary function restates the rules as searches for the nearest input row and is
 * checked against every input row of four forms. Headless runs of FillInForm, RunBoardForm and
 * RunMainLoop replay queued keys and inspect the answers, the presented frames and the written
 * file.
 */
#include "form/form_navigation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "output/application_file.h"
#include "shell/main_loop.h"
#include "support/headless_run.h"

namespace {

using enum EditResult;

// Pages of the artist form with all four classes: 1 General Info, 2 Scene
// Information, 3 Ansi, 4 Ascii, 5 Rip, 6 Vga, 7 Final Comments. Board form:
// 1 SysOp General Info, 2 Board Information, 3 More Board Information,
// 4 Final Comments.
enum class Form { kArtist, kBoard };

// With all four classes, the artist form has seven pages.
FormModel Build(Form form) { return form == Form::kArtist ? BuildArtistForm({1, 1, 1, 1}) : BuildBoardForm(); }

struct MoveCase {
  const char* name;
  Form form;
  int page;
  int row;
  EditResult result;
  int toPage;  // ignored when the form is done
  int toRow;
  // Present only when the move changes page, as a pair of the old page and the new page.
  std::optional<std::pair<int, int>> slide;
  bool done;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class FocusRules : public ::testing::TestWithParam<MoveCase> {};

TEST_P(FocusRules, MoveTheFocus) {
  const MoveCase& c = GetParam();
  const FormModel model = Build(c.form);
  FormFocus focus{static_cast<int16_t>(c.page), static_cast<int16_t>(c.row)};
  // MoveFocus updates focus in place and returns the slides and whether the form is done.
  const FocusMove move = MoveFocus(model, focus, c.result);
  EXPECT_EQ(move.done, c.done);
  if (!c.done) {
    EXPECT_EQ(focus.page, c.toPage);
    EXPECT_EQ(focus.row, c.toRow);
  }
  // An assert, so slides[0] is never read from an empty vector.
  ASSERT_EQ(move.slides.size(), c.slide ? 1u : 0u);
  if (c.slide) {
    EXPECT_EQ(move.slides[0].oldPage, c.slide->first);
    EXPECT_EQ(move.slides[0].newPage, c.slide->second);
  }
}

// These short aliases keep each table row on one line.
constexpr auto kNone = std::nullopt;
using S = std::pair<int, int>;
constexpr Form A = Form::kArtist;
constexpr Form B = Form::kBoard;

INSTANTIATE_TEST_SUITE_P(
    Moves, FocusRules,
    ::testing::Values(
        // General pages.
        MoveCase{"EnterDownThePage", A, 1, 1, NextField, 1, 2, kNone, false},
        MoveCase{"UpOnFirstRowOfPage1Stays", A, 1, 1, PreviousField, 1, 1, kNone, false},
        MoveCase{"PgUpOnPage1GoesToRow1", A, 1, 5, PreviousPage, 1, 1, kNone, false},
        MoveCase{"EnterOnRow13SlidesToNextPage", A, 1, 13, NextField, 2, 1, S{1, 2}, false},
        MoveCase{"UpOnRow1SlidesBackToRow13", A, 2, 1, PreviousField, 1, 13, S{2, 1}, false},
        MoveCase{"PgDnGoesToRow1OfNextPage", A, 1, 7, NextPage, 2, 1, S{1, 2}, false},
        MoveCase{"EnterIntoAnsiPage", A, 2, 13, NextField, 3, 1, S{2, 3}, false},
        // Ansi: spacers on rows 5 and 9.
        MoveCase{"AnsiEnterOverSpacer5", A, 3, 4, NextField, 3, 6, kNone, false},
        MoveCase{"AnsiUpOverSpacer5", A, 3, 6, PreviousField, 3, 4, kNone, false},
        MoveCase{"AnsiEnterOverSpacer9", A, 3, 8, NextField, 3, 10, kNone, false},
        MoveCase{"AnsiUpOverSpacer9", A, 3, 10, PreviousField, 3, 8, kNone, false},
        MoveCase{"PgUpFromAnyRowGoesToRow1", A, 3, 7, PreviousPage, 2, 1, S{3, 2}, false},
        // Ascii: spacers on rows 4, 6 and 9.
        MoveCase{"AsciiEnterOverSpacer4", A, 4, 3, NextField, 4, 5, kNone, false},
        MoveCase{"AsciiEnterOverSpacer6", A, 4, 5, NextField, 4, 7, kNone, false},
        MoveCase{"AsciiEnterOverSpacer9", A, 4, 8, NextField, 4, 10, kNone, false},
        MoveCase{"AsciiUpOverSpacer9", A, 4, 10, PreviousField, 4, 8, kNone, false},
        MoveCase{"AsciiUpOverSpacer6", A, 4, 7, PreviousField, 4, 5, kNone, false},
        MoveCase{"AsciiUpOverSpacer4", A, 4, 5, PreviousField, 4, 3, kNone, false},
        // Rip: the same rows as ascii.
        MoveCase{"RipEnterOverSpacer6", A, 5, 5, NextField, 5, 7, kNone, false},
        MoveCase{"RipUpOverSpacer4", A, 5, 5, PreviousField, 5, 3, kNone, false},
        MoveCase{"RipPgDn", A, 5, 12, NextPage, 6, 1, S{5, 6}, false},
        // Vga: spacer 4, caption 7, spacer 10.
        MoveCase{"VgaEnterOverSpacer4", A, 6, 3, NextField, 6, 5, kNone, false},
        MoveCase{"VgaUpOverSpacer4", A, 6, 5, PreviousField, 6, 3, kNone, false},
        MoveCase{"VgaEnterOverCaption7", A, 6, 6, NextField, 6, 8, kNone, false},
        MoveCase{"VgaUpOverCaption7", A, 6, 8, PreviousField, 6, 6, kNone, false},
        MoveCase{"VgaEnterOverSpacer10", A, 6, 9, NextField, 6, 11, kNone, false},
        MoveCase{"VgaUpOverSpacer10", A, 6, 11, PreviousField, 6, 9, kNone, false},
        // Final Comments: captions on rows 1 and 2.
        MoveCase{"EnterIntoFinalCommentsSkipsBothCaptions", A, 6, 13, NextField, 7, 3, S{6, 7}, false},
        MoveCase{"PgDnIntoFinalCommentsSkipsBothCaptions", A, 6, 9, NextPage, 7, 3, S{6, 7}, false},
        MoveCase{"UpFromFinalCommentsRow3SlidesBack", A, 7, 3, PreviousField, 6, 13, S{7, 6}, false},
        MoveCase{"UpInsideFinalComments", A, 7, 4, PreviousField, 7, 3, kNone, false},
        MoveCase{"PgUpFromFinalComments", A, 7, 10, PreviousPage, 6, 1, S{7, 6}, false},
        MoveCase{"EnterOnLastRowCompletes", A, 7, 13, NextField, 0, 0, kNone, true},
        MoveCase{"PgDnOnLastPageCompletes", A, 7, 5, NextPage, 0, 0, kNone, true},
        MoveCase{"EscAborts", A, 4, 7, Abort, 0, 0, kNone, true},
        // Board form.
        MoveCase{"BoardUpOnPage1Stays", B, 1, 1, PreviousField, 1, 1, kNone, false},
        MoveCase{"BoardPgUpOnPage1", B, 1, 1, PreviousPage, 1, 1, kNone, false},
        MoveCase{"BoardIntoMoreBoardInformation", B, 2, 13, NextField, 3, 1, S{2, 3}, false},
        MoveCase{"BoardEnterOverSpacer3", B, 3, 2, NextField, 3, 4, kNone, false},
        MoveCase{"BoardUpOverSpacer3", B, 3, 4, PreviousField, 3, 2, kNone, false},
        MoveCase{"BoardIntoFinalComments", B, 3, 13, NextField, 4, 3, S{3, 4}, false},
        MoveCase{"BoardPgDnIntoFinalComments", B, 3, 1, NextPage, 4, 3, S{3, 4}, false},
        MoveCase{"BoardUpOutOfFinalComments", B, 4, 3, PreviousField, 3, 13, S{4, 3}, false},
        MoveCase{"BoardPgUpOutOfFinalComments", B, 4, 7, PreviousPage, 3, 1, S{4, 3}, false},
        MoveCase{"BoardEnterOnLastRowCompletes", B, 4, 13, NextField, 0, 0, kNone, true},
        MoveCase{"BoardPgDnOnLastPageCompletes", B, 4, 3, NextPage, 0, 0, kNone, true}),
    [](const auto& info) { return std::string(info.param.name); });

// What the rules amount to with the built-in tables, written as searches for
// the nearest input row.
struct Expected {
  int page = 0;
  int row = 0;
  std::optional<std::pair<int, int>> slide;
  bool done = false;
};

// The loop has no upper bound, so it relies on the page having an input row. The page-table test
// guarantees one on row 13. For Final Comments it returns 3.
int FirstInputRow(const FormModel& model, int page) {
  int row = 1;
  while (!IsInputRow(model, page, row)) ++row;
  return row;
}

Expected On(int page, int row) { return {page, row, std::nullopt, false}; }
Expected Slid(int from, int page, int row) { return {page, row, std::pair{from, page}, false}; }
Expected Complete() { return {0, 0, std::nullopt, true}; }

// Example: Final Comments row 3 with PreviousField finds only captions on rows 2 and 1. The page
// is not 1, so it slides from 7 to page 6, row 13.
Expected Summary(const FormModel& model, int page, int row, EditResult result) {
  const int last = model.pageCount;
  switch (result) {
    case NextField:
      for (int below = row + 1; below <= kFormRows; ++below) {
        if (IsInputRow(model, page, below)) return On(page, below);
      }
      return page == last ? Complete() : Slid(page, page + 1, FirstInputRow(model, page + 1));
    case PreviousField:
      for (int above = row - 1; above >= 1; --above) {
        if (IsInputRow(model, page, above)) return On(page, above);
      }
      // When nothing lies above on page 1, the focus stays where it was, not on the first input
      // row.
      return page == 1 ? On(page, row) : Slid(page, page - 1, 13);
    case NextPage:
      return page == last ? Complete() : Slid(page, page + 1, FirstInputRow(model, page + 1));
    case PreviousPage:
      // PageUp differs from going up a field: it lands on the first input row, never on row 13.
      return page == 1 ? On(1, FirstInputRow(model, 1)) : Slid(page, page - 1, FirstInputRow(model, page - 1));
    // Abort is not among the results tried below, but it would count as complete.
    case Abort:
      break;
  }
  return Complete();
}

TEST(FocusRules, AgreeWithTheirSummaryOnEveryFieldOfEveryForm) {
  // These have seven, four, five and four pages, so first, middle and last pages are all covered.
  const FormModel forms[] = {BuildArtistForm({1, 1, 1, 1}), BuildArtistForm({0, 0, 0, 1}),
                             BuildArtistForm({1, 0, 1, 0}), BuildBoardForm()};
  for (const FormModel& model : forms) {
    for (int page = 1; page <= model.pageCount; ++page) {
      for (int row = 1; row <= kFormRows; ++row) {
        // Focus never rests on spacers or captions, so they are not starting points.
        if (!IsInputRow(model, page, row)) continue;
        for (EditResult result : {NextField, PreviousField, NextPage, PreviousPage}) {
          SCOPED_TRACE(model.title[page] + " row " + std::to_string(row) + " result " + std::to_string(static_cast<int>(result)));
          FormFocus focus{static_cast<int16_t>(page), static_cast<int16_t>(row)};
          const FocusMove move = MoveFocus(model, focus, result);
          const Expected expected = Summary(model, page, row, result);
          // An assert, because focus is meaningless to compare when the done flags disagree.
          ASSERT_EQ(move.done, expected.done);
          if (expected.done) continue;
          EXPECT_EQ(focus.page, expected.page);
          EXPECT_EQ(focus.row, expected.row);
          ASSERT_EQ(move.slides.size(), expected.slide ? 1u : 0u);
          if (expected.slide) {
            EXPECT_EQ(move.slides[0].oldPage, expected.slide->first);
            EXPECT_EQ(move.slides[0].newPage, expected.slide->second);
          }
        }
      }
    }
  }
}

// The form loop on the headless platform.

void Type(HeadlessPlatform& platform, const std::string& text) {
  // One key per byte, so text must be made of single-character keys.
  for (char c : text) platform.Press(std::string(1, c));
}

void PressTimes(HeadlessPlatform& platform, const std::string& key, int times) {
  for (int i = 0; i < times; ++i) platform.Press(key);
}

// Key trace: "Tal" goes on row 1, Enter moves to row 2 for "tB", and Up returns to row 1, where
// the cursor starts after the text. Three PgDn then reach page 4 at row 3. FileStem gives "tb"
// from "tB".
TEST(FormLoop, KeepsWhatWasTypedUpToTheCompletingKey) {
  struct Case {
    const char* name;
    bool byEnter;  // complete with Enter on row 13 of the last page, else PgDn
  };
  for (const Case c : {Case{"PgDn", false}, Case{"Enter", true}}) {
    SCOPED_TRACE(c.name);
    HeadlessPlatform platform;
    Type(platform, "Tal");
    platform.Press(keys::kEnter);
    Type(platform, "tB");
    platform.Press(keys::kUp);
    platform.Press(keys::kBackspace);  // the handle loses its last letter
    PressTimes(platform, keys::kPgDn, 3);
    if (c.byEnter) PressTimes(platform, keys::kEnter, 10);  // rows 3 to 13
    Type(platform, "bye");
    platform.Press(c.byEnter ? keys::kEnter : keys::kPgDn);
    FormModel model = BuildBoardForm();
    bool completed = false;
    // FillInForm returns true when the form is completed.
    const HeadlessOutcome outcome = RunHeadless(platform, [&] { completed = FillInForm(model); });
    // If the keys ran out, the form would have been waiting rather than finished.
    EXPECT_FALSE(outcome.keysExhausted);
    EXPECT_TRUE(completed);
    EXPECT_EQ(model.answer[1][1], "Ta");
    EXPECT_EQ(model.answer[1][2], "tB");
    EXPECT_EQ(model.answer[4][c.byEnter ? 13 : 3], "bye");
    EXPECT_EQ(FileStem(model), "tb");
  }
}

// Frames of the slide are the ones whose form rows are all dark grey.
bool IsSlideFrame(const Frame& frame) {
  // Screen rows 10 to 22 hold the thirteen form rows, and only column 1 of each is checked.
  for (int row = 10; row <= 22; ++row) {
    if (AttrAt(frame.cells, row, 1) != 0x08) return false;
  }
  return true;
}

// Focus stays on page 1 after Up and PgUp, so only PgDn slides. The run ends by exhausting the
// keys while waiting on page 2.
TEST(FormLoop, SlidesUnderTheOldHeaderAndEditsTheNewPage) {
  HeadlessPlatform platform;
  platform.Press(keys::kUp);
  platform.Press(keys::kPgUp);
  platform.Press(keys::kPgDn);
  std::vector<std::string> slideHeaders;
  platform.onPresent = [&](const Frame& frame) {
    if (IsSlideFrame(frame)) slideHeaders.push_back(RowText(frame.cells, 8, 1, 8));
  };
  FormModel model = BuildArtistForm({0, 0, 0, 1});
  const HeadlessOutcome outcome = RunHeadless(platform, [&] { FillInForm(model); });
  ASSERT_TRUE(outcome.keysExhausted);
  // Up and PgUp on page 1 ran no slide; PgDn ran one of 80 steps.
  EXPECT_EQ(slideHeaders, std::vector<std::string>(80, "Page 1/4"));
  // This is the frame shown while the editor waits for a key that never comes.
  const Frame& frame = platform.lastFrame;
  EXPECT_EQ(RowText(frame.cells, 8, 1, 8), "Page 2/4");
  EXPECT_EQ(RowText(frame.cells, 8, 63, 79), "Scene Information");
  // Form row 1 is screen row 10: the bracket stands in column 19 and the cursor in column 20 of
  // the empty field.
  EXPECT_EQ(RowText(frame.cells, 10, 1, 19), "    Years BBSing: [");
  EXPECT_EQ(AttrAt(frame.cells, 10, 19), 0x0B);  // the focused field
  EXPECT_TRUE(frame.cursorVisible);
  EXPECT_EQ(frame.cursorRow, 10);
  EXPECT_EQ(frame.cursorColumn, 20);
}

TEST(FormLoop, FocusLandsOnTheFirstFieldOfFinalComments) {
  HeadlessPlatform platform;
  // On the four-page Vga-only form, three PgDn reach Final Comments, where focus skips the
  // captions to form row 3, that is screen row 12.
  PressTimes(platform, keys::kPgDn, 3);
  FormModel model = BuildArtistForm({0, 0, 0, 1});
  RunHeadless(platform, [&] { FillInForm(model); });
  const Frame& frame = platform.lastFrame;
  EXPECT_EQ(RowText(frame.cells, 8, 1, 8), "Page 4/4");
  EXPECT_EQ(frame.cursorRow, 12);
  EXPECT_EQ(frame.cursorColumn, 3);
  EXPECT_EQ(AttrAt(frame.cells, 12, 2), 0x0B);
  // The focused bracket and the next one differ in attribute.
  EXPECT_EQ(AttrAt(frame.cells, 13, 2), 0x03);  // the next field is not focused
}

// The form comes back filled, or not at all after Esc.
TEST(BoardForm, ReturnsTheFilledFormOrNothingAfterEsc) {
  // Four PgDn complete the four-page board form: three reach page 4 and the fourth completes it.
  for (const bool leave : {false, true}) {
    SCOPED_TRACE(leave ? "Esc" : "PgDn to the end");
    HeadlessPlatform platform;
    Type(platform, "Tal");
    platform.Press(keys::kEnter);
    Type(platform, "TB");
    if (leave) {
      platform.Press(keys::kEsc);
    } else {
      PressTimes(platform, keys::kPgDn, 4);
    }
    std::optional<FormModel> model;
    const HeadlessOutcome outcome = RunHeadless(platform, [&] { model = RunBoardForm(); });
    // RunBoardForm returns either way without ending the program.
    EXPECT_FALSE(outcome.ended || outcome.keysExhausted);
    ASSERT_EQ(model.has_value(), !leave);
    if (model) {
      EXPECT_EQ(model->answer[1][1], "Tal");
    }
  }
}

TEST(BoardForm, EscReturnsToTheMenuAndTheNextStartIsEmpty) {
  // The keys open the board form, fill two fields, leave with Esc, and then press the same two
  // keys to open it again.
  HeadlessPlatform platform;
  platform.Press(keys::kDown);
  platform.Press(keys::kEnter);
  Type(platform, "Tal");
  platform.Press(keys::kEnter);
  Type(platform, "TB");
  platform.Press(keys::kEsc);
  platform.Press(keys::kDown);
  platform.Press(keys::kEnter);
  bool menuShownBetween = false;
  bool formSeen = false;
  platform.onPresent = [&](const Frame& frame) {
    if (RowText(frame.cells, 8, 1, 8) == "Page 1/4") formSeen = true;
    // The menu only counts after the form has been seen, so it proves the menu came back between
    // the two visits.
    if (formSeen && RowText(frame.cells, 18, 26, 53) == "     board application      ") menuShownBetween = true;
  };
  const HeadlessOutcome outcome = RunHeadless(platform, [] { Session session; RunMainLoop(session); });
  ASSERT_TRUE(outcome.keysExhausted);
  EXPECT_TRUE(menuShownBetween);
  const Frame& frame = platform.lastFrame;
  EXPECT_EQ(RowText(frame.cells, 8, 1, 8), "Page 1/4");
  // Empty fields of widths 25 and 2 show that nothing typed on the first visit survived.
  EXPECT_EQ(RowText(frame.cells, 10, 19, 45), "[" + std::string(25, '.') + "]");
  EXPECT_EQ(RowText(frame.cells, 11, 19, 22), "[..]");
  EXPECT_EQ(frame.cursorColumn, 20);
}

TEST(BoardForm, CompletionWritesTheFileAndEndsOnTheClosingScreens) {
  // The file goes into the current directory: a fresh one for this test.
  const std::filesystem::path home = std::filesystem::current_path();
  // mkdtemp fills in the Xs in place, which is why the string is writable.
  std::string dir = (std::filesystem::temp_directory_path() / "kvr-app-form-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  // The file is written to the current directory, so that directory is switched to the temporary
  // one.
  std::filesystem::current_path(dir);
  HeadlessPlatform platform;
  platform.Press(keys::kDown);
  platform.Press(keys::kEnter);
  platform.Press(keys::kDown);
  // After Down, focus is on the abbreviation row, so "TB" gives the stem of "tb-kvr.app".
  Type(platform, "TB");
  PressTimes(platform, keys::kPgDn, 4);
  PressTimes(platform, keys::kEnter, 2);  // the two pages of the closing screens
  const HeadlessOutcome outcome = RunHeadless(platform, [] { Session session; RunMainLoop(session); });
  // The file is checked before the directory is restored and removed.
  const bool written = std::filesystem::is_regular_file("tb-kvr.app");
  std::filesystem::current_path(home);
  std::filesystem::remove_all(dir);
  // The main loop ended the program with status 0 after the closing screens.
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(written);
  EXPECT_EQ(RowText(platform.lastFrame.cells, 12, 1, 35), "Read the APP file for more details.");
}

}  // namespace
