// The program as it is built, with a door's idle limit of two seconds, so
// that the end of an idle caller's session can be watched end to end. The
// limit is set here, in the test build only: the program itself has no
// option or variable that changes it.
#include "output/output_directory.h"
#include "platform/door_session.h"
#include "platform/terminal_platform.h"
#include "program_options.h"
#include "shell/main_loop.h"

int main(int argc, char* argv[]) {
  SetDoorIdleLimitMicros(2000000);
  ProgramOptions options;
  if (const auto status = TakeProgramOptions(argc, argv, options)) return *status;
  TerminalPlan plan;
  if (const auto status = PlanTerminal(options.terminal, plan)) return *status;
  if (!EnterOutputDirectory(options.outputDirectory)) return 2;
  if (const auto status = StartTerminalPlatform(plan)) return *status;
  RunMainLoop();
}
