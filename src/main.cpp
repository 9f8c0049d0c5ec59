/*
 * Takes the options, enters the output directory and starts the terminal, exiting with 2 if either
 * fails, then runs the main loop.
 */
#include "output/output_directory.h"
#include "platform/terminal_platform.h"
#include "program_options.h"
#include "shell/main_loop.h"

int main(int argc, char* argv[]) {
  ProgramOptions options;
  if (const auto status = TakeProgramOptions(argc, argv, options)) return *status;
  if (!EnterOutputDirectory(options.outputDirectory)) return 2;
  if (!StartTerminalPlatform()) return 2;
  RunMainLoop();
}
