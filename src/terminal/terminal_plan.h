// Which terminal the program runs on and how it is driven, decided before
// anything is written to it: the descriptors (standard input and output,
// or a door's caller's) and the character set and colours.
#pragma once

#include <optional>

#include "terminal/terminal_setting.h"

struct TerminalPlan {
  int input = 0;
  int output = 1;
  bool needsTerminal = true;  // both must be a terminal: not so for a door's caller
  TerminalSetting setting;
};

// The terminal on input and output as the request asks for it. On a fault
// says it in one line on standard error and returns the exit status (2);
// nullopt when the plan is good.
std::optional<int> PlanTerminal(const TerminalRequest& request, int input, int output, TerminalPlan& plan);
