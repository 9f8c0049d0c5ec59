// The staff's commands: kvr-app --list [DIR] and --show REFERENCE read the
// inbox, print to standard output and end; nothing of the terminal front
// is started.
#pragma once

#include "program_options.h"

// Runs the command the options name. Returns the exit status: 0, or 1
// with one line on standard error where the inbox or the application
// cannot be read.
int RunStaffCommand(const ProgramOptions& options);
