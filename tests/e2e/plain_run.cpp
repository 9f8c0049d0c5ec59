/*
 * Runs the built program with both output streams on pipes and input from a new pseudo-terminal or
 * /dev/null. It then drains the pipes together until both close and reaps the child for its
 * status. The terminal's master end stays open until after the wait.
 */
#include "e2e/plain_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Reads both pipes to their ends together, so neither can fill and stall.
void ReadBoth(int outFd, int errFd, std::string& output, std::string& errors) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* texts[2] = {&output, &errors};
  int open = 2;
  while (open > 0) {
    // A failed poll, such as one interrupted by a signal, is simply retried; there is no timeout.
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<size_t>(got));
      } else {
        close(fds[i].fd);
        // poll skips a negative descriptor, so a finished pipe drops out while the other is still
        // read.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

PlainRun RunPlain(const std::vector<std::string>& arguments, bool inputIsTerminal,
                  const std::vector<std::string>& environment) {
  PlainRun run;
  int out[2], err[2], master = -1, slave = -1;
  // If the pipes or the terminal cannot be set up, the run comes back with status -1 and nothing
  // read.
  if (pipe(out) != 0 || pipe(err) != 0) return run;
  if (inputIsTerminal && openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
  std::vector<char*> argv{const_cast<char*>(KVR_APP_PATH)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(inputIsTerminal ? slave : open("/dev/null", O_RDONLY), STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    for (const std::string& assignment : environment) {
      const size_t equals = assignment.find('=');
      if (equals == std::string::npos) {
        unsetenv(assignment.c_str());
      } else {
        setenv(assignment.substr(0, equals).c_str(), assignment.substr(equals + 1).c_str(), 1);
      }
    }
    execv(KVR_APP_PATH, argv.data());
    _exit(127);
  }
  // The parent's write ends must close, or reading would never see end of file.
  close(out[1]);
  close(err[1]);
  if (slave >= 0) close(slave);
  ReadBoth(out[0], err[0], run.output, run.errors);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (master >= 0) close(master);
  return run;
}
