// The form screen: the frame that stays for a whole form, and one page.
//
//   rows 1-6    header picture            (frame)
//   row 7       separator                 (page)
//   row 8       "Page n/m" and the title  (page)
//   row 9       separator                 (page)
//   rows 10-22  form rows 1-13            (page; editor; slide)
//   row 23      separator                 (frame)
//   row 24      key help bar              (frame)
#pragma once

#include <string_view>

#include "form/form_model.h"

// 79 code page 437 characters, "-" and "─" (196), printed from column 1.
inline constexpr std::string_view SeparatorLine =
    "-\xC4--\xC4----\xC4-\xC4-\xC4--\xC4---\xC4-\xC4--\xC4-\xC4----\xC4-\xC4--\xC4-\xC4-\xC4---\xC4---"
    "\xC4---\xC4-\xC4--\xC4-\xC4--\xC4--\xC4--\xC4-\xC4-\xC4--\xC4--";

// The screen row of form row r.
inline constexpr int kFormRowOffset = 9;

void PaintFormFrame();
void PaintFormPage(int page, int pageCount, const FormModel& model);
// The box of a field without the focus; column is where the value starts.
void PaintFieldBox(int screenRow, int column, int length, std::string_view value);
// The same box with its brackets in another colour (the focused field's).
void PaintFieldBoxWithBrackets(int bracketForeground, int screenRow, int column, int length,
                               std::string_view value);
// Only the brackets, in the colour in force.
void PaintFieldBrackets(int screenRow, int column, int length);
