#include "program_run.h"

#include "output/output_directory.h"
#include "terminal/terminal_platform.h"
#include "program_options.h"
#include "shell/main_loop.h"
#include "web/web_server.h"

namespace {

int Serve(const ProgramOptions& options) {
  WebServerSetting setting;
  ParseServeAddress(options.serve, setting.address);  // checked with the options
  setting.maxSessions = options.maxSessions;
  return RunWebServer(setting);
}

}  // namespace

int RunProgram(int argc, char* argv[]) {
  ProgramOptions options;
  if (const auto status = TakeProgramOptions(argc, argv, options)) return *status;
  if (!options.serve.empty()) {
    if (!EnterOutputDirectory(options.outputDirectory)) return 2;
    return Serve(options);
  }
  // The drop file is read before the output directory is entered, so that a
  // relative path names it from where the program was started.
  TerminalPlan plan;
  if (const auto status = PlanTerminal(options.terminal, plan)) return *status;
  if (!EnterOutputDirectory(options.outputDirectory)) return 2;
  if (const auto status = StartTerminalPlatform(plan)) return *status;
  RunMainLoop();
}
