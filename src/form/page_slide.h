// The sideways slide of the 13 form rows when the page changes: forward the
// old page leaves to the left and the new one comes in from the right,
// backward the other way round. Everything slides in dark grey; the page
// is repainted in its colours afterwards.
#pragma once

#include <string>

#include "form/form_model.h"

void SlidePage(int oldPage, int newPage, const FormModel& model);

// A form row as a line of text: the prompt, the field box with the answer
// padded with dots (a blank in place of each bracket on a display row).
std::string RowLine(const FormModel& model, int page, int row);
// The same, padded with blanks or cut to 79 characters.
std::string PaddedRowLine(const FormModel& model, int page, int row);

// The busy wait after each step of the slide.
inline constexpr int kSlideDelaySteps = 5000;
