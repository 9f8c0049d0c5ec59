/*
 * Builds the plan from the request: the given descriptors, a terminal required unless a door file
 * is named, and the setting chosen from the environment, or exit status 2 when none is usable.
 */
#include "terminal/terminal_plan.h"

#include <cstdio>

std::optional<int> PlanTerminal(const TerminalRequest& request, int input, int output, TerminalPlan& plan) {
  TerminalPlan planned;
  const bool door = !request.doorFile.empty();
  planned.input = input;
  planned.output = output;
  planned.needsTerminal = !door;
  const TerminalEnvironment environment = ReadTerminalEnvironment(request, door, output);
  const SettingChoice choice = ChooseTerminalSetting(request, environment, door);
  if (!choice.usable) {
    std::fprintf(stderr, "kvr-app: %s\n", choice.error.c_str());
    return 2;
  }
  planned.setting = choice.setting;
  // Assigned only on success, so on a fault the caller's plan stays as it was.
  plan = planned;
  return std::nullopt;
}
