#include "terminal/terminal_plan.h"

#include <cstdio>

namespace {

std::optional<int> Refuse(const std::string& message) {
  std::fprintf(stderr, "kvr-app: %s\n", message.c_str());
  return 2;
}

}  // namespace

std::optional<int> PlanTerminal(const TerminalRequest& request, TerminalPlan& plan) {
  TerminalPlan planned;
  planned.door = !request.doorFile.empty();
  if (planned.door) {
    std::string error;
    if (!OpenDoorCaller(request.doorFile, planned.caller, error)) return Refuse(error);
  }
  const TerminalEnvironment environment =
      ReadTerminalEnvironment(request, planned.door, planned.caller.output);
  const SettingChoice choice = ChooseTerminalSetting(request, environment, planned.door);
  if (!choice.usable) return Refuse(choice.error);
  planned.setting = choice.setting;
  plan = planned;
  return std::nullopt;
}
