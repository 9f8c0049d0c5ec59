#include "program_run.h"

#include <cstdio>
#include <memory>

#include "door/door_link.h"
#include "door/door_plan.h"
#include "output/inbox.h"
#include "output/output_directory.h"
#include "output/session_log.h"
#include "platform/monotonic_clock.h"
#include "program_options.h"
#include "shell/main_loop.h"
#include "terminal/terminal_platform.h"
#include "web/web_server.h"

namespace {

// A door, a server and --inbox serve many applicants into one directory:
// each application goes into a folder of its own there, and each session
// leaves one line in the log. Says a fault in one line on standard error.
bool MakeInboxAndLog(const ProgramOptions& options, InboxSetting& setting, SessionLogSetting& log) {
  setting.directory = std::string(1, '.');  // the output directory, entered by then
  std::string error;
  if (!options.inboxGroup.empty()) {
    setting.group = InboxGroupNamed(options.inboxGroup, error);
    if (!setting.group) {
      std::fprintf(stderr, "kvr-app: %s\n", error.c_str());
      return false;
    }
  }
  log.enabled = true;
  if (!options.logFile.empty()) {
    log.fd = OpenSessionLog(options.logFile, error);
    if (log.fd < 0) {
      std::fprintf(stderr, "kvr-app: %s\n", error.c_str());
      return false;
    }
  }
  return true;
}

bool SetUpInboxAndLog(const ProgramOptions& options, const DoorPlan& plan) {
  const bool inbox = plan.door || !options.inboxDirectory.empty();
  if (!inbox) return true;
  InboxSetting setting;
  SessionLogSetting log;
  if (!MakeInboxAndLog(options, setting, log)) return false;
  if (plan.door) {
    log.handle = plan.caller.handle;
    log.node = std::to_string(plan.caller.node);
  }
  UseInbox(setting);
  UseSessionLog(log);
  return true;
}

// kvr-app --serve: every session stores into the inbox (--inbox, else the
// output directory) and writes its own line in the log.
int Serve(const ProgramOptions& options) {
  WebServerSetting setting;
  ParseServeAddress(options.serve, setting.address);  // checked with the options
  setting.maxSessions = options.maxSessions;
  if (!MakeInboxAndLog(options, setting.inbox, setting.log)) return 2;
  const std::string& directory = options.inboxDirectory.empty() ? options.outputDirectory : options.inboxDirectory;
  if (!EnterOutputDirectory(directory)) return 2;
  return RunWebServer(setting);
}

}  // namespace

int RunProgram(int argc, char* argv[]) {
  ProgramOptions options;
  if (const auto status = TakeProgramOptions(argc, argv, options)) return *status;
  if (!options.serve.empty()) return Serve(options);
  // The drop file and the log are opened before the output directory is
  // entered, so that a relative path names them from where the program was
  // started.
  DoorPlan door;
  if (const auto status = PlanDoor(options.terminal.doorFile, door)) return *status;
  TerminalPlan plan;
  if (const auto status = PlanTerminal(options.terminal, door.caller.input, door.caller.output, plan)) return *status;
  if (!SetUpInboxAndLog(options, door)) return 2;
  const std::string& directory = options.inboxDirectory.empty() ? options.outputDirectory : options.inboxDirectory;
  if (!EnterOutputDirectory(directory)) return 2;
  // A door's caller is reached through the door's link; a terminal at hand
  // through the plain one.
  std::unique_ptr<CallerLink> caller =
      door.door ? NewDoorLink(door.caller, MonotonicMicros()) : std::make_unique<CallerLink>();
  if (const auto status = StartTerminalPlatform(plan, std::move(caller))) {
    LogSessionEnd(*status == 0 ? SessionEnd::kAborted : SessionEnd::kFailed);
    return *status;
  }
  RunMainLoop();
}
