#include "program_run.h"

#include <cstdio>

#include "output/inbox.h"
#include "output/output_directory.h"
#include "output/session_log.h"
#include "program_options.h"
#include "shell/main_loop.h"
#include "terminal/terminal_platform.h"

namespace {

// A door, and --inbox, serve many applicants into one directory: each
// application goes into a folder of its own there, and each session leaves
// one line in the log. Says a fault in one line on standard error.
bool SetUpInboxAndLog(const ProgramOptions& options, const TerminalPlan& plan) {
  const bool inbox = plan.door || !options.inboxDirectory.empty();
  if (!inbox) return true;
  InboxSetting setting;
  setting.directory = ".";  // the output directory, entered by then
  std::string error;
  if (!options.inboxGroup.empty()) {
    setting.group = InboxGroupNamed(options.inboxGroup, error);
    if (!setting.group) {
      std::fprintf(stderr, "kvr-app: %s\n", error.c_str());
      return false;
    }
  }
  SessionLogSetting log;
  log.enabled = true;
  if (!options.logFile.empty()) {
    log.fd = OpenSessionLog(options.logFile, error);
    if (log.fd < 0) {
      std::fprintf(stderr, "kvr-app: %s\n", error.c_str());
      return false;
    }
  }
  if (plan.door) {
    log.handle = plan.caller.handle;
    log.node = std::to_string(plan.caller.node);
  }
  UseInbox(setting);
  UseSessionLog(log);
  return true;
}

}  // namespace

int RunProgram(int argc, char* argv[]) {
  ProgramOptions options;
  if (const auto status = TakeProgramOptions(argc, argv, options)) return *status;
  // The drop file and the log are opened before the output directory is
  // entered, so that a relative path names them from where the program was
  // started.
  TerminalPlan plan;
  if (const auto status = PlanTerminal(options.terminal, plan)) return *status;
  if (!SetUpInboxAndLog(options, plan)) return 2;
  const std::string& directory = options.inboxDirectory.empty() ? options.outputDirectory : options.inboxDirectory;
  if (!EnterOutputDirectory(directory)) return 2;
  if (const auto status = StartTerminalPlatform(plan)) {
    LogSessionEnd(*status == 0 ? SessionEnd::kAborted : SessionEnd::kFailed);
    return *status;
  }
  RunMainLoop();
}
