#include "form/page_slide.h"

#include <gtest/gtest.h>

#include "form/form_screen.h"
#include "platform/cp437.h"
#include "support/headless_run.h"

namespace {

std::string Blanks(int count) { return std::string(count, ' '); }

TEST(RowLine, ShowsTheBoxOrBlanksInPlaceOfBrackets) {
  FormModel model = BuildArtistForm({0, 0, 0, 1});
  model.answer[1][2] = "TB";
  model.answer[1][4] = "3";
  EXPECT_EQ(RowLine(model, 1, 2), " 2-letter abbrev: [TB]");
  EXPECT_EQ(RowLine(model, 1, 4), "             Age: [3.]");
  EXPECT_EQ(RowLine(model, 3, 4), "  ");  // spacer
  EXPECT_EQ(RowLine(model, 3, 7), "     (freehand, rendered, scanned, etc)    ");  // caption
  EXPECT_EQ(RowLine(model, 4, 1), " Now, explain why do you want to join KOlVAR.  ");
  EXPECT_EQ(RowLine(model, 4, 3), " [" + std::string(75, '.') + "]");
  EXPECT_EQ(PaddedRowLine(model, 1, 2), " 2-letter abbrev: [TB]" + Blanks(57));
}

// Page 1 has long lines, page 2 short ones, so that the slide has to wipe
// what the longer page leaves behind.
FormModel LongAndShortPages() {
  FormModel model;
  model.pageCount = 2;
  model.title[1] = "Long";
  model.title[2] = "Short";
  for (int row = 1; row <= kFormRows; ++row) {
    model.prompt[1][row] = std::string(40, 'L');
    model.maxLength[1][row] = 30;
    model.prompt[2][row] = "";
    model.maxLength[2][row] = 0;
  }
  model.prompt[1][1] = "ABCDEFGHIJ";
  model.maxLength[1][1] = 3;
  model.prompt[2][1] = "xy";
  model.maxLength[2][1] = 1;
  model.answer[2][1] = "z";
  return model;
}

struct SlideRun {
  std::vector<Frame> frames;
  int64_t micros = 0;
};

// Slides with marks on rows 6 and 23 that the slide must leave alone.
SlideRun Slide(const FormModel& model, int oldPage, int newPage) {
  HeadlessPlatform platform;
  platform.recordFrames = true;
  RunHeadless(platform, [&] {
    SetColor(7, 0);
    ClearScreen();
    Locate(6, 1);
    PrintText("header", false);
    Locate(23, 1);
    PrintText("footer", false);
    PaintFormPage(oldPage, model.pageCount, model);
    SlidePage(oldPage, newPage, model);
  });
  return {platform.frames, platform.nowMicros};
}

void ExpectAllDarkGrey(const Frame& frame) {
  for (int row = 10; row <= 22; ++row) {
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(AttrAt(frame.cells, row, column), 0x08) << row << "," << column;
  }
}

TEST(PageSlide, ForwardMovesOldPageOutLeftAndNewPageInFromTheRight) {
  const SlideRun run = Slide(LongAndShortPages(), 1, 2);
  ASSERT_EQ(run.frames.size(), 80u);
  EXPECT_EQ(run.micros, 80 * 5000);
  const std::string longRow = std::string(40, 'L') + "[" + std::string(30, '.') + "]";  // 72 characters
  // Step 1: the old page unmoved, in dark grey.
  EXPECT_EQ(RowText(run.frames[0].cells, 10), "ABCDEFGHIJ[...]" + Blanks(65));
  EXPECT_EQ(RowText(run.frames[0].cells, 11), longRow + Blanks(8));
  ExpectAllDarkGrey(run.frames[0]);
  // Step 5: four columns further left, the new page's first four columns at the right edge.
  EXPECT_EQ(RowText(run.frames[4].cells, 10), "EFGHIJ[...]" + Blanks(64) + "xy[z ");
  EXPECT_EQ(RowText(run.frames[4].cells, 11), longRow.substr(4) + Blanks(12));
  // Step 40: half-way.
  EXPECT_EQ(RowText(run.frames[39].cells, 11), longRow.substr(39) + Blanks(47));
  // Step 80: only the new page is left.
  EXPECT_EQ(RowText(run.frames[79].cells, 10), "xy[z]" + Blanks(75));
  for (int row = 11; row <= 22; ++row) EXPECT_EQ(RowText(run.frames[79].cells, row), Blanks(80)) << row;
  ExpectAllDarkGrey(run.frames[79]);
  EXPECT_EQ(RowText(run.frames[79].cells, 6, 1, 6), "header");
  EXPECT_EQ(RowText(run.frames[79].cells, 23, 1, 6), "footer");
}

TEST(PageSlide, BackwardPushesOldPageOutToTheRight) {
  const SlideRun run = Slide(LongAndShortPages(), 2, 1);
  ASSERT_EQ(run.frames.size(), 79u);
  EXPECT_EQ(run.micros, 79 * 5000);
  const std::string longRow = std::string(40, 'L') + "[" + std::string(30, '.') + "]";
  // Step 79: the old page already two columns to the right.
  EXPECT_EQ(RowText(run.frames[0].cells, 10), "  xy[z]" + Blanks(73));
  EXPECT_EQ(RowText(run.frames[0].cells, 11), Blanks(80));
  // Step 10: the new page's columns 10-79 from the left, a blank, the old page's first nine.
  EXPECT_EQ(RowText(run.frames[69].cells, 10), "J[...]" + Blanks(64) + " " + "xy[z]    ");
  EXPECT_EQ(RowText(run.frames[69].cells, 11), longRow.substr(9) + Blanks(7) + " " + Blanks(9));
  // Step 1: the new page in place.
  EXPECT_EQ(RowText(run.frames[78].cells, 10), "ABCDEFGHIJ[...]" + Blanks(65));
  for (int row = 11; row <= 22; ++row) EXPECT_EQ(RowText(run.frames[78].cells, row), longRow + Blanks(8)) << row;
  ExpectAllDarkGrey(run.frames[78]);
}

// Between the real pages, answers included: afterwards each row holds the
// new page's line and blanks, whichever way the slide went.
TEST(PageSlide, LeavesNothingOfTheOldPage) {
  FormModel model = BuildArtistForm({1, 0, 0, 0});
  model.answer[2][1] = "12";
  model.answer[2][5] = "Acid, iCE, Blocktronics";
  model.answer[3][4] = "PabloDraw";
  model.answer[3][12] = "none";
  for (const auto& [from, to] : {std::pair{2, 3}, std::pair{3, 2}}) {
    SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
    const SlideRun run = Slide(model, from, to);
    const Frame& last = run.frames.back();
    for (int row = 1; row <= kFormRows; ++row) {
      const std::string line = RowLine(model, to, row);
      EXPECT_EQ(RowText(last.cells, row + 9), Cp437ToUtf8(line + Blanks(80 - static_cast<int>(line.size())))) << row;
    }
    ExpectAllDarkGrey(last);
  }
}

}  // namespace
