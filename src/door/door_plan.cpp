/*
 * Builds the door plan from the drop file's name, writing plan only when there is no drop file or
 * it opens without fault.
 */
#include "door/door_plan.h"

#include <cstdio>

std::optional<int> PlanDoor(const std::string& dropFile, DoorPlan& plan) {
  DoorPlan planned;
  planned.door = !dropFile.empty();
  if (planned.door) {
    std::string error;
    if (!OpenDoorCaller(dropFile, planned.caller, error)) {
      std::fprintf(stderr, "kvr-app: %s\n", error.c_str());
      return 2;
    }
  }
  plan = planned;
  return std::nullopt;
}
