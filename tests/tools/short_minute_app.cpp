// The program as it is built, with the board's minutes ten seconds long, so
// that a caller's time can be watched running out end to end without
// waiting real minutes. It is set here, in the test build only: the program
// itself has no option or variable that changes it.
#include "door/door_session.h"
#include "program_run.h"

int main(int argc, char* argv[]) {
  SetDoorMinuteMicros(10000000);
  return RunProgram(argc, argv);
}
