// The whole program from its command line: options, the terminal's plan,
// the output directory, the terminal, the main loop.
#pragma once

// Returns the exit status where the program ends before the main loop;
// the main loop itself never returns.
int RunProgram(int argc, char* argv[]);
