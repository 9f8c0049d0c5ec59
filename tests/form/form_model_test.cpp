/*
 * Checks how the artist and board forms are built: which page titles the four class flags produce
 * and in what order, the prompts and field lengths loaded from the page tables, and which rows
 * take input. It also checks the layout rules that navigation and painting depend on, over every
 * built-in page table.
 */
#include "form/form_model.h"

#include <gtest/gtest.h>

#include "form/page_tables.h"
#include "platform/cp437.h"

namespace {

// As the cases show, the flags are in the order ansi, ascii, rip, vga.
struct ClassCase {
  const char* name;
  ArtClassFlags flags;
  std::vector<std::string> titles;
};

// Gives each parameter its name in gtest failure output.
void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.name; }

class ArtistPages : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ArtistPages, FollowTheFixedClassOrder) {
  const FormModel model = BuildArtistForm(GetParam().flags);
  // An assert, so the loop below never indexes past titles.
  ASSERT_EQ(model.pageCount, static_cast<int>(GetParam().titles.size()));
  // Pages and titles start at 1 in the model but at 0 in the case's vector.
  for (int page = 1; page <= model.pageCount; ++page) EXPECT_EQ(model.title[page], GetParam().titles[page - 1]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArtistPages,
    ::testing::Values(
        ClassCase{"VgaOnly", {0, 0, 0, 1}, {"General Info", "Scene Information", "Vga Art Information", "Final Comments"}},
        ClassCase{"AsciiAndRip",
                  {0, 1, 1, 0},
                  {"General Info", "Scene Information", "Ascii Art Information", "Rip Art Information",
                   "Final Comments"}},
        ClassCase{"AllFour",
                  {1, 1, 1, 1},
                  {"General Info", "Scene Information", "Ansi Art Information", "Ascii Art Information",
                   "Rip Art Information", "Vga Art Information", "Final Comments"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoardPages, AreTheFourFixedPages) {
  const FormModel model = BuildBoardForm();
  ASSERT_EQ(model.pageCount, 4);
  EXPECT_EQ(model.title[1], "SysOp General Info");
  EXPECT_EQ(model.title[2], "Board Information");
  EXPECT_EQ(model.title[3], "More Board Information");
  EXPECT_EQ(model.title[4], "Final Comments");
  // The first page asks what the artist's first page asks.
  const FormModel artist = BuildArtistForm({1, 0, 0, 0});
  EXPECT_EQ(model.prompt[1], artist.prompt[1]);
  EXPECT_EQ(model.maxLength[1], artist.maxLength[1]);
}

TEST(FormModel, LoadsPromptsAsCodePage437AndStartsWithEmptyAnswers) {
  const FormModel model = BuildArtistForm({1, 0, 0, 0});
  EXPECT_EQ(model.prompt[2][3], "  \xC3\xC4\xC4 Board name: ");
  EXPECT_EQ(model.prompt[3][7], " classify yourself in:\xC4\xC4\xB4        Copies: ");
  EXPECT_EQ(model.prompt[1][2], " 2-letter abbrev: ");
  // The 2-letter abbreviation field holds at most 2 characters.
  EXPECT_EQ(model.maxLength[1][2], 2);
  for (int page = 1; page <= model.pageCount; ++page) {
    for (int row = 1; row <= kFormRows; ++row) EXPECT_TRUE(model.answer[page][row].empty());
  }
}

TEST(FormModel, RowKinds) {
  // These flags give five pages: General Info, Scene Information, Ansi, Vga and Final Comments.
  const FormModel model = BuildArtistForm({1, 0, 0, 1});
  EXPECT_TRUE(IsInputRow(model, 1, 1));
  EXPECT_FALSE(IsInputRow(model, 3, 5));  // spacer in "Ansi Art Information"
  EXPECT_FALSE(IsInputRow(model, 4, 7));  // caption in "Vga Art Information"
  EXPECT_FALSE(IsInputRow(model, 5, 1));  // captions of "Final Comments"
  EXPECT_FALSE(IsInputRow(model, 5, 2));
  EXPECT_TRUE(IsInputRow(model, 5, 3));
}

// What the navigation and the painters rely on, checked on every table.
TEST(PageTables, KeepTheirInvariants) {
  const PageTable* tables[] = {&kGeneralInfo,        &kSceneInformation,     &kAnsiArtInformation,
                               &kAsciiArtInformation, &kRipArtInformation,    &kVgaArtInformation,
                               &kArtistFinalComments, &kSysOpGeneralInfo,     &kBoardInformation,
                               &kMoreBoardInformation, &kBoardFinalComments};
  for (const PageTable* table : tables) {
    SCOPED_TRACE(table->title);
    // Each table is loaded alone as page 1 of a one-page model, apart from any form building.
    FormModel model;
    model.pageCount = 1;
    LoadFormPage(model, 1, *table);
    EXPECT_LE(model.title[1].size(), 22u);
    // Going up from row 1 lands on row 13 of the page before, so every table needs row 13 to be an
    // input row.
    EXPECT_TRUE(IsInputRow(model, 1, 13));
    int displayRun = 0;
    for (int row = 1; row <= kFormRows; ++row) {
      if (IsInputRow(model, 1, row)) {
        displayRun = 0;
        // The prompt, two brackets and the field must fit in 78 columns: " 2-letter abbrev: "
        // takes 18 + 2 + 2 = 22.
        EXPECT_LE(model.prompt[1][row].size() + 2 + model.maxLength[1][row], 78u) << "row " << row;
      } else {
        ++displayRun;
        // Display rows never come three in a row, and two in a row only end on row 2, as the two
        // captions of Final Comments do.
        EXPECT_LT(displayRun, 3) << "row " << row;
        if (displayRun == 2) {
          EXPECT_EQ(row, 2);
        }
      }
    }
  }
}

}  // namespace
