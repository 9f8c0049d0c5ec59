#include "output/output_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Makes a hidden entry of a name no one else uses and removes it at once:
// 0 when the current directory takes new files, else the errno that
// refused it.
int ProbeCurrentDirectory() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = ".kvr-app-probe-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    close(fd);
    return unlink(name.c_str()) == 0 ? 0 : errno;
  }
  return EEXIST;
}

}  // namespace

bool EnterOutputDirectory(const std::string& directory) {
  if (!directory.empty() && chdir(directory.c_str()) != 0) {
    std::fprintf(stderr, "kvr-app: output directory '%s': %s\n", directory.c_str(), std::strerror(errno));
    return false;
  }
  if (const int error = ProbeCurrentDirectory()) {
    std::fprintf(stderr, "kvr-app: cannot write in '%s': %s\n", directory.empty() ? "." : directory.c_str(),
                 std::strerror(error));
    return false;
  }
  return true;
}
