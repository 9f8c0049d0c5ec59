// The one-line editor of the focused field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/tap_targets.h"

enum class EditResult : int16_t {
  NextField = 1,
  PreviousField = -1,
  NextPage = 2,
  PreviousPage = -2,
  Abort = 666,
};

// What a field asks of the editor besides its length.
struct FieldRules {
  // A typed character this refuses rings the bell and is not typed.
  bool (*refuses)(char character) = nullptr;
  // Shown on row 25 in the form's colours until the next key.
  std::string_view notice;
  // What a tap reaches while the field waits for keys: the other fields.
  TapTargets taps;
};

// Edits value in place in the field whose first character stands at
// (screenRow, column), and returns when a navigation key is pressed. The
// value never grows beyond length characters, each of code 32-254.
EditResult EditField(int screenRow, int column, int length, std::string& value, const FieldRules& rules = {});

// The row the notice stands on, below the key help bar.
inline constexpr int kNoticeRow = 25;

// The busy wait between the three colour steps of a typed character.
inline constexpr int kFadeDelaySteps = 4000;
