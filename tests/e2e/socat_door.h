// Starts a program as a BBS starts a door on a telnet node: socat listens on
// a free local port and, when a caller connects, becomes the program with
// the accepted socket as an inherited descriptor (socat's nofork).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/pty_session.h"

struct SocatDoorOptions {
  std::string program;                 // empty: the built kvr-app
  std::vector<std::string> arguments;  // after the program's name
  // -1: the socket is standard input and output. Otherwise the socket is on
  // this descriptor (3 or above) and standard input and output are
  // /dev/null.
  int descriptor = -1;
  // NAME=value pairs set in the program's environment; a NAME alone unsets it.
  std::vector<std::string> environment;
  std::string workingDirectory;  // empty: the test's own
};

class SocatDoor {
 public:
  explicit SocatDoor(const SocatDoorOptions& options = {});
  ~SocatDoor();  // ends whatever still runs
  SocatDoor(const SocatDoor&) = delete;
  SocatDoor& operator=(const SocatDoor&) = delete;

  // The port a caller connects to; 0 if it could not be started.
  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }

  // Waits for the program (or socat, before a caller came) to end.
  std::optional<PtyExit> WaitExit(int timeoutMs = 5000);
  void Signal(int signalNumber);
  // SIGTERM, and SIGKILL after the time, to the whole process group.
  PtyExit Stop(int timeoutMs = 2000);

  // What the program and socat wrote on standard error.
  std::string ErrorOutput() const;

 private:
  int port_ = 0;
  pid_t pid_ = -1;
  bool reaped_ = false;
  PtyExit exit_;
  std::string errorFile_;
};
