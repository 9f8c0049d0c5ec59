#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>

namespace {
Platform* activePlatform = nullptr;
}

Platform& ActivePlatform() {
  if (activePlatform == nullptr) {
    std::fputs("kvr-app: no platform was set up\n", stderr);
    std::abort();
  }
  return *activePlatform;
}

void SetActivePlatform(Platform* platform) { activePlatform = platform; }

void ExitProcess(int status) {
  ActivePlatform().Exit(status);
  std::abort();  // Exit does not return; this only tells the compiler so
}
