// Runs the built program without a terminal on its output, for what it says
// before it would take the terminal.
#pragma once

#include <string>
#include <vector>

struct PlainRun {
  int status = -1;  // the exit status; -1 when ended by a signal
  std::string output;
  std::string errors;
};

// Standard output and standard error are pipes; standard input is a
// terminal or /dev/null. The environment is the test's, with the NAME=value
// pairs set and a NAME alone unset.
PlainRun RunPlain(const std::vector<std::string>& arguments, bool inputIsTerminal = false,
                  const std::vector<std::string>& environment = {});
