/*
 * Checks, through the headless platform, what the form painters put on the 80-column console. It
 * covers the fixed separator line, the frame with its coloured key help on rows 23 and 24, each
 * page's header on rows 7 to 9, and each field's prompt and bracketed box from row 10 down.
 * PaintedPage paints one page of a built model on a freshly cleared screen, and each parameterised
 * case reads rows and attribute bytes back from it. The attributes checked are 0x08 for the lines
 * and dots, 0x03 for brackets, 0x0F for titles and answers, and 0x07 for prompts.
 */
#include "form/form_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/cp437.h"
#include "screen/art_images.h"
#include "support/headless_run.h"

namespace {

// Turns on every art class, so the artist form has the seven pages the header cases count.
const ArtClassFlags kAllClasses{1, 1, 1, 1};

TEST(SeparatorLine, HasItsLinePiecesInPlace) {
  ASSERT_EQ(SeparatorLine.size(), 79u);
  // The positions are 1-based columns. Each one gets byte 0xC4, and every other column stays '-'.
  const std::vector<int> linePositions = {2,  5,  10, 12, 14, 17, 21, 23, 26, 28, 33, 35, 38, 40,
                                          42, 46, 50, 54, 56, 59, 61, 64, 67, 70, 72, 74, 77};
  std::string expected(79, '-');
  for (int position : linePositions) expected[position - 1] = '\xC4';
  EXPECT_EQ(SeparatorLine, expected);
}

TEST(FormFrame, PaintsTheSeparatorAndTheColouredKeyHelp) {
  HeadlessPlatform platform;
  RunHeadless(platform, [] {
    SetColor(7, 0);
    ClearScreen();
    PaintFormFrame();
  });
  const ScreenCells& cells = Console().cells;
  // The separator is stored in CP437, so it is converted before it is compared with the row text.
  EXPECT_EQ(RowText(cells, 23, 1, 79), Cp437ToUtf8(std::string(SeparatorLine)));
  for (int column = 1; column <= 79; ++column) EXPECT_EQ(AttrAt(cells, 23, column), 0x08) << column;
  EXPECT_EQ(RowText(cells, 24, 1, 79),
            "[ENTER] Next field   [↑/↓] Move between fields   [PgUp/PgDn] Move between pages");
  // c: cyan, W: bright white, g: light grey.
  const std::string colours = "cWWWWWccgggggggggggggcWcWccggggggggggggggggggggggcWWWWcWWWWccgggggggggggggggggg";
  // Each letter colours one column. For example, column 1 '[' is cyan and columns 2 to 6, "ENTER",
  // are bright white.
  for (int column = 1; column <= 79; ++column) {
    const char c = colours[column - 1];
    EXPECT_EQ(AttrAt(cells, 24, column), c == 'c' ? 0x03 : c == 'W' ? 0x0F : 0x07) << column;
  }
  // Column 80 is never written, so nothing scrolled.
  EXPECT_EQ(CharAt(cells, 23, 80), ' ');
  EXPECT_EQ(CharAt(cells, 24, 80), ' ');
  // The frame leaves the page area, rows 7 to 22, blank.
  for (int row = 7; row <= 22; ++row) EXPECT_EQ(RowText(cells, row), std::string(80, ' ')) << row;
  // Rows 1-6 are the header picture, as its painter alone draws it.
  const ScreenCells framed = cells;
  RunHeadless(platform, [] {
    SetColor(7, 0);
    ClearScreen();
    PaintHeaderImage();
  });
  // Each row takes 160 cell entries, so this compares exactly the first six rows with what
  // PaintHeaderImage alone paints.
  EXPECT_TRUE(std::equal(framed.begin(), framed.begin() + 6 * 160, Console().cells.begin()));
}

// Each call gets its own platform and a cleared light-grey screen, so cases share no screen state.
// It returns a copy of the cells.
ScreenCells PaintedPage(const FormModel& model, int page) {
  HeadlessPlatform platform;
  RunHeadless(platform, [&] {
    SetColor(7, 0);
    ClearScreen();
    PaintFormPage(page, model.pageCount, model);
  });
  return Console().cells;
}

struct HeaderCase {
  const char* name;
  bool board;
  int page;
  const char* counter;  // columns 1-10
  const char* title;
  // The first column of the title, chosen so that the title ends in column 79. For example,
  // "General Info" has 12 characters, and 68 + 12 - 1 = 79.
  int titleColumn;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class PageHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(PageHeader, CountsPagesAndEndsTheTitleInColumn79) {
  const HeaderCase& c = GetParam();
  const FormModel model = c.board ? BuildBoardForm() : BuildArtistForm(kAllClasses);
  const ScreenCells cells = PaintedPage(model, c.page);
  const std::string separator = Cp437ToUtf8(std::string(SeparatorLine));
  EXPECT_EQ(RowText(cells, 7, 1, 79), separator);
  EXPECT_EQ(RowText(cells, 9, 1, 79), separator);
  EXPECT_EQ(AttrAt(cells, 7, 1), 0x08);
  EXPECT_EQ(AttrAt(cells, 9, 79), 0x08);
  EXPECT_EQ(RowText(cells, 8, 1, 10), c.counter);
  // Columns 11 up to the title are blanks. For Ansi that is 60 - 11 = 49 blanks.
  EXPECT_EQ(RowText(cells, 8, 11, c.titleColumn - 1), std::string(c.titleColumn - 11, ' '));
  EXPECT_EQ(RowText(cells, 8, c.titleColumn, 79), c.title);
  for (int column = 1; column <= 79; ++column) EXPECT_EQ(AttrAt(cells, 8, column), 0x0F) << column;
  // ClearScreen's light grey stays in column 80, because the header writes only 79 columns.
  EXPECT_EQ(AttrAt(cells, 8, 80), 0x07);  // not written
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageHeader,
    ::testing::Values(HeaderCase{"ArtistFirst", false, 1, "Page 1/7  ", "General Info", 68},
                      HeaderCase{"Ansi", false, 3, "Page 3/7  ", "Ansi Art Information", 60},
                      HeaderCase{"ArtistLast", false, 7, "Page 7/7  ", "Final Comments", 66},
                      HeaderCase{"LongestTitle", true, 3, "Page 3/4  ", "More Board Information", 58}),
    [](const auto& info) { return std::string(info.param.name); });

struct FieldCase {
  const char* name;
  bool board;
  int page;
  int formRow;
  int openColumn;  // "["
  int closeColumn;  // "]"
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class FieldPlacement : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldPlacement, PutsTheBoxRightAfterThePrompt) {
  const FieldCase& c = GetParam();
  FormModel model = c.board ? BuildBoardForm() : BuildArtistForm(kAllClasses);
  // A one-letter answer shows both the bright-white text and the dark-grey dots that fill the rest
  // of the box.
  model.answer[c.page][c.formRow] = "T";
  const ScreenCells cells = PaintedPage(model, c.page);
  // Form rows map onto screen rows 10 and below, so form row 1 is screen row 10.
  const int row = c.formRow + 9;
  EXPECT_EQ(RowText(cells, row, 1, c.openColumn - 1), Cp437ToUtf8(model.prompt[c.page][c.formRow]));
  EXPECT_EQ(AttrAt(cells, row, 1), 0x07);
  EXPECT_EQ(CharAt(cells, row, c.openColumn), '[');
  EXPECT_EQ(AttrAt(cells, row, c.openColumn), 0x03);
  EXPECT_EQ(CharAt(cells, row, c.openColumn + 1), 'T');
  EXPECT_EQ(AttrAt(cells, row, c.openColumn + 1), 0x0F);
  // The dots run from the cell after the answer up to the ']'. For Handle that is 45 - 19 - 2 = 24
  // dots.
  EXPECT_EQ(RowText(cells, row, c.openColumn + 2, c.closeColumn - 1), std::string(c.closeColumn - c.openColumn - 2, '.'));
  EXPECT_EQ(AttrAt(cells, row, c.closeColumn - 1), 0x08);
  EXPECT_EQ(CharAt(cells, row, c.closeColumn), ']');
  EXPECT_EQ(AttrAt(cells, row, c.closeColumn), 0x03);
  // Nothing is written after the ']', so the rest of the 80 columns stays blank.
  EXPECT_EQ(RowText(cells, row, c.closeColumn + 1), std::string(80 - c.closeColumn, ' '));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FieldPlacement,
    ::testing::Values(FieldCase{"Handle", false, 1, 1, 19, 45},
                      FieldCase{"LongestAfterShortPrompt", false, 1, 3, 19, 78},
                      FieldCase{"Rating", false, 3, 6, 42, 45},
                      FieldCase{"Comments", false, 3, 12, 12, 78},
                      FieldCase{"FinalComments", false, 7, 3, 2, 78},
                      FieldCase{"BoardType", true, 3, 1, 35, 76}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormPage, DisplayRowsShowNoBox) {
  const FormModel model = BuildArtistForm(kAllClasses);
  const ScreenCells ansi = PaintedPage(model, 3);
  // Spacer row 5 of page 3 is screen row 14, and it shows neither a prompt nor a box.
  EXPECT_EQ(RowText(ansi, 14), std::string(80, ' '));  // spacer row 5
  const ScreenCells vga = PaintedPage(model, 6);
  EXPECT_EQ(RowText(vga, 16), "     (freehand, rendered, scanned, etc)   " + std::string(38, ' '));
  const ScreenCells final = PaintedPage(model, 7);
  EXPECT_EQ(RowText(final, 10),
            " Now, explain why do you want to join KOlVAR. " + std::string(34, ' '));
  EXPECT_EQ(RowText(final, 11),
            " Also tell some references and make any comments here. " + std::string(25, ' '));
  // Caption text stays light grey throughout, with no cyan bracket anywhere in it.
  for (int column = 1; column <= 55; ++column) EXPECT_EQ(AttrAt(final, 11, column), 0x07) << column;
}

}  // namespace
