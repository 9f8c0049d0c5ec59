#include "platform/terminal_platform.h"

#include <cstdio>

// The terminal comes in the next change.
bool StartTerminalPlatform() {
  std::fputs("kvr-app: the terminal platform is not built yet\n", stderr);
  return false;
}
