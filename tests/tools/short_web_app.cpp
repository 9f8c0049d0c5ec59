// The program as it is built, with a browser session's idle limit of eight
// seconds and its warning four seconds before, and a page gone waited for
// three seconds, so that the warning, a page coming back and a page that
// does not can be watched end to end. Only the test tools shorten them:
// the program itself has no option or variable for them.
#include "program_run.h"

int main(int argc, char* argv[]) {
  WebSessionLimits limits;
  limits.idleMicros = 8000000;
  limits.idleWarningMicros = 4000000;
  limits.reclaimMicros = 3000000;
  return RunProgram(argc, argv, DoorLimits{}, WriterCalls{}, limits);
}
