// The form screen: the frame that stays for a whole form, and one page.
#pragma once

#include <string_view>

#include "form/form_model.h"

void PaintFormFrame();
void PaintFormPage(int page, int pageCount, const FormModel& model);
// The box of a field without the focus; column is where the value starts.
void PaintFieldBox(int screenRow, int column, int length, std::string_view value);
