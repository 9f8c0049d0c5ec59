// The text of the application file: a decorated header, one boxed block per
// form page, the submission instructions and a date and time stamp, as code
// page 437 bytes with CR LF after every line.
#pragma once

#include <chrono>
#include <string>

#include "form/form_model.h"
#include "output/group_details.h"

// The whole file for a model; stem names the file in the instructions,
// group gives the addresses to send it to and now stamps it.
std::string ApplicationFileText(const FormModel& model, const std::string& stem, const GroupDetails& group,
                                std::chrono::system_clock::time_point now);

// " Date: MM-DD-YYYY", 46 blanks, "Time: HH:MM:SS": the local date and time
// of the instant rounded to the nearest second.
std::string DateTimeLine(std::chrono::system_clock::time_point now);
