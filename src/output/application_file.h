// The application file: the whole form as plain code page 437 text with
// CR LF line ends, named after the applicant's two-letter abbreviation.
#pragma once

#include <string>

#include "form/form_model.h"

extern const char* const SubmissionAddress;
extern const char* const FirstContactAddress;
extern const char* const SecondContactAddress;

// The answer to " 2-letter abbrev: " with only A-Z lowered.
std::string FileStem(const FormModel& model);

void WriteApplicationFile(const FormModel& model);
