// The one-line editor of the focused field.
#pragma once

#include <cstdint>
#include <string>

enum class EditResult : int16_t {
  NextField = 1,
  PreviousField = -1,
  NextPage = 2,
  PreviousPage = -2,
  Abort = 666,
};

// Edits value in place in the field whose first character stands at
// (screenRow, column), and returns when a navigation key is pressed. The
// value never grows beyond length characters, each of code 32-254.
EditResult EditField(int screenRow, int column, int length, std::string& value);

// The busy wait between the three colour steps of a typed character.
inline constexpr int kFadeDelaySteps = 4000;
