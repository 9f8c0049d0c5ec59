#include "e2e/socat_door.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/free_port.h"

namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// socat splits EXEC's command line at spaces and reads its own quoting and
// separators (: , ! quotes, brackets), with no way to pass an argument
// through untouched. So only words that none of that can change go in.
bool SafeWord(const std::string& word) {
  if (word.empty()) return false;
  for (const char c : word) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                      c == '.' || c == '_' || c == '-' || c == '+' || c == '=' || c == '@' || c == '%';
    if (!safe) return false;
  }
  return true;
}

// Whether something listens on the loopback port, from the kernel's table:
// a test connection would itself be the one caller socat accepts.
bool Listening(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the column heads
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (state == "0A" && local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0) return true;
  }
  return false;
}

}  // namespace

SocatDoor::SocatDoor(const SocatDoorOptions& options) {
  std::vector<std::string> words{options.program.empty() ? KVR_APP_PATH : options.program};
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  std::string command;
  for (const std::string& word : words) {
    if (!SafeWord(word)) {
      ADD_FAILURE() << "socat cannot pass \"" << word << "\" to the program as one word";
      return;
    }
    command += (command.empty() ? "" : " ") + word;
  }
  std::string exec = "EXEC:" + command + ",nofork";
  if (options.descriptor >= 0) {
    exec += ",fdin=" + std::to_string(options.descriptor) + ",fdout=" + std::to_string(options.descriptor);
  }

  std::string pattern = (std::filesystem::temp_directory_path() / "kvr-door-stderr-XXXXXX").string();
  const int errorFd = mkstemp(pattern.data());
  if (errorFd < 0) {
    ADD_FAILURE() << "no file for the door's error output";
    return;
  }
  errorFile_ = pattern;

  const int port = FreeLoopbackPort();
  const std::string listen = "TCP-LISTEN:" + std::to_string(port) + ",reuseaddr,bind=127.0.0.1";
  pid_ = fork();
  if (pid_ == 0) {
    // A group of its own, so that stopping it reaches whatever it started.
    setpgid(0, 0);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(errorFd, 2);
    ApplyEnvironment(options.environment);
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(126);
    execlp("socat", "socat", listen.c_str(), exec.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(errorFd);
  if (pid_ < 0) {
    ADD_FAILURE() << "fork failed";
    return;
  }
  setpgid(pid_, pid_);
  const int64_t deadline = NowMs() + 10000;
  while (!Listening(port)) {
    if (NowMs() >= deadline || WaitExit(0)) {
      ADD_FAILURE() << "socat did not listen on port " << port << ": " << ErrorOutput();
      return;
    }
    usleep(5000);
  }
  port_ = port;
}

SocatDoor::~SocatDoor() {
  if (pid_ > 0 && !reaped_) {
    kill(-pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (!errorFile_.empty()) unlink(errorFile_.c_str());
}

std::optional<PtyExit> SocatDoor::WaitExit(int timeoutMs) {
  if (pid_ <= 0) return std::nullopt;
  const int64_t deadline = NowMs() + timeoutMs;
  while (!reaped_ && !(reaped_ = ReapIfEnded(pid_, exit_))) {
    if (NowMs() >= deadline) return std::nullopt;
    usleep(5000);
  }
  return exit_;
}

void SocatDoor::Signal(int signalNumber) {
  if (pid_ > 0 && !reaped_) kill(pid_, signalNumber);
}

PtyExit SocatDoor::Stop(int timeoutMs) {
  if (pid_ <= 0) return exit_;
  if (!reaped_) kill(-pid_, SIGTERM);
  if (!WaitExit(timeoutMs)) {
    kill(-pid_, SIGKILL);
    WaitExit(60000);
  }
  return exit_;
}

std::string SocatDoor::ErrorOutput() const {
  std::ifstream file(errorFile_, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}
