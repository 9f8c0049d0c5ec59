// The program as it is built, with a door's idle limit of four seconds and
// its warning two seconds before, so that the warning and the end of an
// idle caller's session can be watched end to end. Only the test tools
// shorten them: the program itself has no option or variable for them.
#include "program_run.h"

int main(int argc, char* argv[]) {
  DoorLimits limits;
  limits.idleLimitMicros = 4000000;
  limits.idleWarningMicros = 2000000;
  return RunProgram(argc, argv, limits);
}
