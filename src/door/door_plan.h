// Whether the program runs as a BBS door and for which caller, from the
// drop file --door names, decided before anything is written.
#pragma once

#include <optional>
#include <string>

#include "door/door_caller.h"

struct DoorPlan {
  bool door = false;
  DoorCaller caller;  // the door's caller; standard input and output otherwise
};

// dropFile empty: not a door. On a fault says it in one line on standard
// error and returns the exit status (2); nullopt when the plan is good.
std::optional<int> PlanDoor(const std::string& dropFile, DoorPlan& plan);
