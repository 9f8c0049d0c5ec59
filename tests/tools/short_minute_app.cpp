// The program as it is built, with the board's minutes ten seconds long, so
// that a caller's time can be watched running out end to end without
// waiting real minutes. Only the test tools shorten them: the program
// itself has no option or variable for them.
#include "program_run.h"

int main(int argc, char* argv[]) {
  DoorLimits limits;
  limits.minuteMicros = 10000000;
  return RunProgram(argc, argv, limits);
}
