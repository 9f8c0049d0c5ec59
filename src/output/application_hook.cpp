#include "output/application_hook.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "output/application_reference.h"
#include "platform/cp437.h"

extern char** environ;

namespace {

constexpr size_t kMaxEnvironmentText = 256;

// A write of the whole line at once, as the session's own line is written.
void WriteLine(int fd, const std::string& line) {
  ssize_t written;
  do {
    written = write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
}

// The command's process: its own session, so that a hangup or a signal to
// the applicant's terminal or a door's process group does not reach it;
// nothing open but /dev/null on 0, 1 and 2 and the pipe that reports a
// failed exec; the signals as a fresh program has them.
[[noreturn]] void ExecCommand(char* const argv[], char* const envp[], int reportFd) {
  setpgid(0, 0);  // a group of its own, so that a time-out ends all it started
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) signal(signalNumber, SIG_DFL);
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
  }
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != reportFd) close(fd);
  }
  execvpe(argv[0], argv, envp);
  const int error = errno;
  (void)!write(reportFd, &error, sizeof error);
  _exit(127);
}

// Waits for the command and tells the log how it failed, if it did.
// The command's end, waited for until the time limit; then its whole
// group is killed. Returns what went wrong, or an empty text.
std::string AwaitCommand(pid_t command, const sigset_t& childSignal, std::chrono::seconds timeLimit) {
  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  int status = 0;
  while (true) {
    const pid_t ended = waitpid(command, &status, WNOHANG);
    if (ended == command) break;
    if (ended < 0 && errno != EINTR) return std::string();
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
      kill(-command, SIGKILL);
      kill(command, SIGKILL);
      while (waitpid(command, &status, 0) < 0 && errno == EINTR) {
      }
      return "killed after " + std::to_string(timeLimit.count()) + " s";
    }
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec wait{static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
    sigtimedwait(&childSignal, nullptr, &wait);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return std::string();
}

[[noreturn]] void WatchCommand(char* const argv[], char* const envp[], int logFd, int sessionPid,
                               const std::string& reference, std::chrono::seconds timeLimit) {
  signal(SIGCHLD, SIG_DFL);
  // SIGCHLD is taken by sigtimedwait, so it stays blocked here; the
  // command unblocks everything.
  sigset_t childSignal;
  sigemptyset(&childSignal);
  sigaddset(&childSignal, SIGCHLD);
  sigprocmask(SIG_SETMASK, &childSignal, nullptr);
  int report[2];
  std::string what;
  if (pipe2(report, O_CLOEXEC) != 0) {
    what = std::string("could not start: ") + std::strerror(errno);
  } else {
    const pid_t command = fork();
    if (command == 0) ExecCommand(argv, envp, report[1]);
    close(report[1]);
    if (command < 0) {
      what = std::string("could not start: ") + std::strerror(errno);
    } else {
      int error = 0;
      ssize_t got;
      do {
        got = read(report[0], &error, sizeof error);
      } while (got < 0 && errno == EINTR);
      what = AwaitCommand(command, childSignal, timeLimit);
      if (got == static_cast<ssize_t>(sizeof error)) what = std::string("could not start: ") + std::strerror(error);
    }
    close(report[0]);
  }
  if (!what.empty() && logFd >= 0) WriteLine(logFd, ApplicationHookFailureLine(std::time(nullptr), sessionPid, reference, what));
  _exit(0);
}

}  // namespace

bool IsPrintableText(std::string_view text) {
  if (text.empty() || text.size() > kMaxEnvironmentText) return false;
  while (!text.empty()) {
    const Utf8Character character = NextUtf8Character(text);
    if (character.length == 0 || character.codePoint < 0x20 || character.codePoint == 0x7F ||
        (character.codePoint >= 0x80 && character.codePoint < 0xA0)) {
      return false;
    }
    text.remove_prefix(character.length);
  }
  return true;
}

std::vector<std::string> ApplicationHookEnvironment(char* const* environment, const std::string& reference,
                                                    const ApplicationSummary& summary) {
  std::vector<std::string> variables;
  for (char* const* variable = environment; variable != nullptr && *variable != nullptr; ++variable) {
    if (!std::string_view(*variable).starts_with("KVR_")) variables.emplace_back(*variable);
  }
  variables.push_back(std::string("KVR_KIND=") + ApplicationKindWord(summary.kind));
  variables.push_back("KVR_REFERENCE=" + reference);
  if (IsPrintableText(summary.handle)) variables.push_back("KVR_HANDLE=" + summary.handle);
  return variables;
}

std::string ApplicationHookFailureLine(std::time_t now, int sessionPid, const std::string& reference,
                                       const std::string& what) {
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(stamp) + " kvr-app[" + std::to_string(sessionPid) + "] on_application ref=" + reference +
         " failed: " + what + "\n";
}

void RunApplicationHook(const std::vector<std::string>& command, const std::string& inboxPath,
                        std::string_view fileBytes, int logFd, std::chrono::seconds timeLimit) {
  const std::string reference = ApplicationReference(inboxPath);
  if (command.empty() || !IsApplicationReference(reference)) return;
  // Everything the children need is made here, before the first fork.
  char here[PATH_MAX];
  if (getcwd(here, sizeof here) == nullptr) return;
  std::vector<std::string> arguments = command;
  arguments.push_back(std::string(here) + "/" + reference);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = ApplicationHookEnvironment(environ, reference, ParseApplicationText(fileBytes));
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  const int sessionPid = getpid();
  const int lineFd = isatty(logFd) ? -1 : logFd;

  // Two forks: the watcher is nobody's child to wait for, so the session
  // neither waits for the command nor leaves a zombie behind.
  const pid_t first = fork();
  if (first < 0) {
    if (lineFd >= 0) {
      WriteLine(lineFd, ApplicationHookFailureLine(std::time(nullptr), sessionPid, reference,
                                                   std::string("could not start: ") + std::strerror(errno)));
    }
    return;
  }
  if (first == 0) {
    // Nothing of the session's stays open: a door's caller's socket or
    // the applicant's terminal held here would outlive the session.
    setsid();
    const int keptLog = lineFd >= 0 ? fcntl(lineFd, F_DUPFD_CLOEXEC, 3) : -1;  // off 0-2, which go
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != keptLog) close(fd);
    }
    const pid_t watcher = fork();
    if (watcher == 0) WatchCommand(argv.data(), envp.data(), keptLog, sessionPid, reference, timeLimit);
    _exit(0);
  }
  while (waitpid(first, nullptr, 0) < 0 && errno == EINTR) {
  }
}
