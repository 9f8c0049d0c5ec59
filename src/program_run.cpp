#include "program_run.h"

#include <cstdio>

#include "output/inbox.h"
#include "output/output_directory.h"
#include "output/session_log.h"
#include "program_options.h"
#include "shell/main_loop.h"
#include "terminal/terminal_platform.h"
#include "web/web_server.h"

namespace {

// The inbox and the log where the options use one (UsesInbox). Says a fault
// in one line on standard error.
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

bool SetUpInboxAndLog(const ProgramOptions& options, const TerminalPlan& plan) {
  if (!UsesInbox(options)) return true;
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
