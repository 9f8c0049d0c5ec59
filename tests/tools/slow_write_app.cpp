// The program as it is built, but every write of an application's bytes
// takes two seconds, so that a server stopping while a session writes can
// be watched end to end. Only this test tool slows it: the program itself
// has no option or variable for it.
#include <unistd.h>

#include <chrono>
#include <thread>

#include "program_run.h"

namespace {

ssize_t SlowWrite(int fd, const void* data, size_t size) {
  std::this_thread::sleep_for(std::chrono::seconds(2));
  return ::write(fd, data, size);
}

}  // namespace

int main(int argc, char* argv[]) {
  WriterCalls calls;
  calls.write = SlowWrite;
  return RunProgram(argc, argv, DoorLimits{}, calls);
}
