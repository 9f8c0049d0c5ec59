#include "platform/terminal_platform.h"
#include "shell/main_loop.h"

int main() {
  if (!StartTerminalPlatform()) return 2;
  RunMainLoop();
}
