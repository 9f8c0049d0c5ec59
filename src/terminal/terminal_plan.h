// Which terminal the program runs on and how it is driven, decided before
// anything is written to it: a door's drop file and the caller's
// descriptor, or standard input and output, and the character set and
// colours.
#pragma once

#include <optional>

#include "door/door_caller.h"
#include "terminal/terminal_setting.h"

struct TerminalPlan {
  bool door = false;
  DoorCaller caller;  // the door's caller; standard input and output otherwise
  TerminalSetting setting;
};

// On a fault says it in one line on standard error and returns the exit
// status (2); nullopt when the plan is good.
std::optional<int> PlanTerminal(const TerminalRequest& request, TerminalPlan& plan);
