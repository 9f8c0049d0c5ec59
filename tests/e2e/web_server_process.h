// The built program started as kvr-app --serve on a free local port, its
// standard error collected, its session processes found by their parent.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

class WebServerProcess {
 public:
  // Arguments after "--serve 127.0.0.1:0 --user <this process's user>";
  // runs in workingDirectory. program: the built kvr-app, or a test tool
  // built from the same program.
  WebServerProcess(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                   const std::string& program = KVR_APP_PATH);
  ~WebServerProcess();
  WebServerProcess(const WebServerProcess&) = delete;
  WebServerProcess& operator=(const WebServerProcess&) = delete;

  int Port() const { return port_; }  // 0 when it did not start
  pid_t Pid() const { return pid_; }
  // The server's child processes (the sessions), reaped or not.
  std::vector<pid_t> Sessions() const;
  // Waits until the server has this many child processes.
  bool WaitForSessions(size_t count, int timeoutMs) const;
  // What the server wrote on standard error so far.
  std::string Log();
  bool WaitForLog(const std::string& text, int timeoutMs);
  void Signal(int signalNumber) const;
  // The exit status, or 128 + the signal, once it ended within the time.
  std::optional<int> WaitExit(int timeoutMs);

 private:
  void ReadLog(int timeoutMs);
  pid_t pid_ = -1;
  int logFd_ = -1;
  int port_ = 0;
  std::string log_;
  bool reaped_ = false;
};
