// The sideways slide of the 13 form rows when the page changes.
#pragma once

#include "form/form_model.h"

void SlidePage(int oldPage, int newPage, const FormModel& model);
