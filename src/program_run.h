// The whole program from its command line: options, the terminal's plan,
// the output directory, the terminal, the main loop.
#pragma once

#include "door/door_session.h"
#include "output/write_outcome.h"
#include "web/web_session.h"

// Returns the exit status where the program ends before the main loop;
// the main loop itself never returns. The door's limits, the writer's
// calls and the browser sessions' limits are the real ones but in the test
// tools.
int RunProgram(int argc, char* argv[], const DoorLimits& doorLimits = {}, const WriterCalls& writerCalls = {},
               const WebSessionLimits& webLimits = {});
