/*
 * Turns a drop file into a DoorCaller, checking that the descriptor it names suits its comm type.
 * OpenDoorCaller reads the file, then checks a telnet socket or a serial line. It fills the caller
 * only when every check passes.
 */
#include "door/door_caller.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "door/door_file.h"

namespace {

std::string HandleFault(const std::string& dropFile, int handle, const std::string& what) {
  return dropFile + " line 2 (comm handle): descriptor " + std::to_string(handle) + " " + what;
}

// The caller's socket: open, a socket, and connected to someone (socat and
// boards leave their listening sockets open beside it).
bool CheckSocket(const std::string& dropFile, int handle, std::string& error) {
  // fstat fails on a descriptor that was not inherited open.
  struct stat status {};
  if (fstat(handle, &status) != 0) {
    error = HandleFault(dropFile, handle, "is not open; telnet needs the caller's socket");
    return false;
  }
  if (!S_ISSOCK(status.st_mode)) {
    error = HandleFault(dropFile, handle, "is not a socket; telnet needs the caller's socket");
    return false;
  }
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  // getpeername fails on a listening or unconnected socket, so only a connected socket passes.
  if (getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    error = HandleFault(dropFile, handle, "is a socket with no caller on it");
    return false;
  }
  return true;
}

bool CheckLine(const std::string& dropFile, int handle, std::string& error) {
  const int flags = fcntl(handle, F_GETFL);
  // O_ACCMODE isolates the access mode, so a descriptor opened read-only or write-only is refused.
  if (flags < 0 || (flags & O_ACCMODE) != O_RDWR) {
    error = HandleFault(dropFile, handle, "is not open for reading and writing; serial needs the caller's line");
    return false;
  }
  return true;
}

}  // namespace

bool OpenDoorCaller(const std::string& dropFile, DoorCaller& caller, std::string& error) {
  DoorInfo info;
  if (!ReadDoorFile(dropFile, info, error)) return false;
  // Built aside so that caller is left unchanged on any fault.
  DoorCaller opened;
  opened.minutesLeft = info.minutesLeft;
  // Any emulation other than ASCII counts as ANSI.
  opened.ansi = info.emulation != kDoorEmulationAscii;
  opened.handle = info.handle;
  opened.node = info.nodeNumber;
  switch (info.commType) {
    case kDoorCommTelnet:
      if (!CheckSocket(dropFile, info.commHandle, error)) return false;
      opened.input = opened.output = info.commHandle;
      opened.telnet = true;
      break;
    case kDoorCommSerial:
      if (!CheckLine(dropFile, info.commHandle, error)) return false;
      opened.input = opened.output = info.commHandle;
      break;
    // ParseDoorFile admits only comm types 0, 1 and 2, so this is the local case.
    default:
      opened.input = STDIN_FILENO;
      opened.output = STDOUT_FILENO;
      break;
  }
  caller = opened;
  return true;
}
