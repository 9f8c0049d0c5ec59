// The program as it is built, with a door's idle limit of two seconds, so
// that the end of an idle caller's session can be watched end to end. The
// limit is set here, in the test build only: the program itself has no
// option or variable that changes it.
#include "door/door_session.h"
#include "program_run.h"

int main(int argc, char* argv[]) {
  SetDoorIdleLimitMicros(2000000);
  return RunProgram(argc, argv);
}
