/*
 * Slides the form rows sideways between two pages: each row of both pages is turned into text
 * once, then every screen row is redrawn one column further per step, with a busy wait between
 * steps. RowLine builds that text and PaddedRowLine fixes it to 79 columns.
 */
#include "form/page_slide.h"

#include <algorithm>

#include "form/form_screen.h"
#include "screen/text_console.h"

std::string RowLine(const FormModel& model, int page, int row) {
  const bool input = IsInputRow(model, page, row);
  // A negative length counts as zero, so such a row gets no dots.
  const int length = std::max<int>(model.maxLength[page][row], 0);
  // Example: answer "ab" with length 5 gives "ab..."; an answer longer than the length is cut to
  // it.
  std::string field = model.answer[page][row] + std::string(80, '.');
  field.resize(length);
  return model.prompt[page][row] + (input ? "[" : " ") + field + (input ? "]" : " ");
}

std::string PaddedRowLine(const FormModel& model, int page, int row) {
  std::string line = RowLine(model, page, row) + std::string(79, ' ');
  line.resize(79);
  return line;
}

void SlidePage(int oldPage, int newPage, const FormModel& model) {
  SetColor(8, 0);
  // Indexed by form row 1..13; slot 0 stays empty.
  std::array<std::string, kFormRows + 1> oldLines;
  std::array<std::string, kFormRows + 1> newLines;
  std::array<std::string, kFormRows + 1> newPadded;
  for (int row = 1; row <= kFormRows; ++row) {
    oldLines[row] = PaddedRowLine(model, oldPage, row);
    newLines[row] = RowLine(model, newPage, row);
    newPadded[row] = PaddedRowLine(model, newPage, row);
  }
  const bool forward = oldPage < newPage;
  // Forward: steps 1-80, everything moves one column left per step; the
  // trailing blank wipes what a shorter new line leaves behind. Backward:
  // steps 79-1, everything moves one column right per step.
  for (int step = forward ? 1 : 79; forward ? step <= 80 : step >= 1; step += forward ? 1 : -1) {
    for (int row = 1; row <= kFormRows; ++row) {
      std::string text;
      if (forward) {
        // Step 1 prints all 79 old columns plus the blank; by step 80 the old line is gone and the
        // new one's first 79 characters stand in its place.
        text = oldLines[row].substr(step - 1) + newLines[row].substr(0, step - 1) + " ";
      } else {
        // Step 79 shows the new line's last column, a blank and the old line's first 78; step 1
        // shows the whole padded new line.
        text = newPadded[row].substr(step - 1) + " " + oldLines[row].substr(0, step - 1);
      }
      Locate(row + kFormRowOffset, 1);
      PrintText(text, false);
    }
    SpinDelay(kSlideDelaySteps);
  }
}
