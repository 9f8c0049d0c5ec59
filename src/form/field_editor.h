// The one-line editor of the focused field.
#pragma once

#include <cstdint>
#include <string>

enum EditResult : int16_t {
  NextField = 1,
  PreviousField = -1,
  NextPage = 2,
  PreviousPage = -2,
  Abort = 666,
};

EditResult EditField(int screenRow, int column, int length, std::string& value);
