/*
 * Starts the server as a child process whose standard error feeds a non-blocking pipe, then reads
 * that pipe until the server reports its port. The shared state is pid_, logFd_, the growing log_
 * text and reaped_. Sessions finds the server's children by scanning /proc for their parent id.
 * WaitExit reaps the server once and sets reaped_, after which Signal and the destructor leave
 * that id alone. The destructor kills the sessions before the server.
 */
#include "e2e/web_server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

WebServerProcess::WebServerProcess(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                                   const std::string& program) {
  int fds[2];
  // When pipe2 fails, pid_ stays -1, logFd_ stays -1 and port_ stays 0, so every later method does
  // nothing.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  // As root the server must be told whom to run as: the same account here.
  const passwd* account = getpwuid(geteuid());
  // Port 0 lets the server pick a free port, which is learned from its log below.
  std::vector<std::string> argv = {program, "--serve", "127.0.0.1:0", "--user",
                                   account != nullptr ? account->pw_name : "root"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  pid_ = fork();
  if (pid_ == 0) {
    // The copy on descriptor 2 does not carry O_CLOEXEC, so it survives execv while both original
    // pipe ends close.
    dup2(fds[1], STDERR_FILENO);
    // Exit code 127 marks a failed chdir or exec, and _exit keeps the child copy from running the
    // parent's exit handlers.
    if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) _exit(127);
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  // The parent drops its write end so reads can reach end-of-file once the server side closes
  // standard error.
  close(fds[1]);
  logFd_ = fds[0];
  // Non-blocking, so the drain loop in ReadLog stops on an empty pipe instead of hanging.
  fcntl(logFd_, F_SETFL, O_NONBLOCK);
  const int64_t until = NowMs() + 10000;
  static const std::regex kServing("serving on http://127\\.0\\.0\\.1:(\\d+)/");
  std::smatch found;
  while (NowMs() < until) {
    ReadLog(100);
    if (std::regex_search(log_, found, kServing)) {
      port_ = std::stoi(found[1].str());
      return;
    }
  }
}

// Sessions are killed first because they are found by their parent id, which no longer matches
// once the server is gone.
WebServerProcess::~WebServerProcess() {
  if (pid_ > 0 && !reaped_) {
    for (pid_t session : Sessions()) kill(session, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (logFd_ >= 0) close(logFd_);
}

std::vector<pid_t> WebServerProcess::Sessions() const {
  std::vector<pid_t> children;
  if (pid_ <= 0) return children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The name in parentheses may hold spaces or ')', so the last ')' is used. For "1234 (a b) S
    // 1000 ...", state is 'S' and parent is 1000.
    const size_t close = text.rfind(')');
    // A process that vanished before its stat was read gives empty text and is skipped.
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    // The state is not filtered, so exited but unreaped children still count.
    if (parent == pid_) children.push_back(std::stoi(name));
  }
  return children;
}

bool WebServerProcess::WaitForSessions(size_t count, int timeoutMs) const {
  const int64_t until = NowMs() + timeoutMs;
  // This needs an exact count, polled every 10 ms.
  while (Sessions().size() != count) {
    if (NowMs() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void WebServerProcess::ReadLog(int timeoutMs) {
  if (logFd_ < 0) return;
  pollfd in{logFd_, POLLIN, 0};
  // The read loop drains until read returns 0 at end-of-file or -1 once the pipe is empty.
  if (poll(&in, 1, timeoutMs) <= 0) return;
  char buffer[4096];
  ssize_t got;
  while ((got = read(logFd_, buffer, sizeof buffer)) > 0) log_.append(buffer, static_cast<size_t>(got));
}

std::string WebServerProcess::Log() {
  ReadLog(0);
  return log_;
}

bool WebServerProcess::WaitForLog(const std::string& text, int timeoutMs) {
  const int64_t until = NowMs() + timeoutMs;
  // The search covers the whole log, so text written before the call also counts.
  while (Log().find(text) == std::string::npos) {
    if (NowMs() >= until) return false;
    ReadLog(50);
  }
  return true;
}

void WebServerProcess::Signal(int signalNumber) const {
  if (pid_ > 0 && !reaped_) kill(pid_, signalNumber);
}

std::optional<int> WebServerProcess::WaitExit(int timeoutMs) {
  const int64_t until = NowMs() + timeoutMs;
  while (pid_ > 0 && !reaped_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      // Killed by SIGKILL gives 128 + 9 = 137. After reaping, later calls return nullopt.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (NowMs() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}
