// The program as it is built, with a door's idle limit of four seconds and
// its warning two seconds before, so that the warning and the end of an
// idle caller's session can be watched end to end. They are set here, in
// the test build only: the program itself has no option or variable that
// changes them.
#include "door/door_session.h"
#include "door/door_warning.h"
#include "program_run.h"

int main(int argc, char* argv[]) {
  SetDoorIdleLimitMicros(4000000);
  SetDoorIdleWarningMicros(2000000);
  return RunProgram(argc, argv);
}
