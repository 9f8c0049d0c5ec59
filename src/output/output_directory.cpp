#include "output/output_directory.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool EnterOutputDirectory(const std::string& directory) {
  if (directory.empty()) return true;
  if (chdir(directory.c_str()) == 0) return true;
  std::fprintf(stderr, "kvr-app: output directory '%s': %s\n", directory.c_str(), std::strerror(errno));
  return false;
}
