// An ssh server of the test's own: Debian's sshd on a free loopback port,
// with a configuration, host key and client key in a scratch directory,
// serving the program as the hosting guide's sshd snippet says. The
// system's sshd and users are left as they are.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/board_application.h"
#include "e2e/pty_session.h"

struct SshHostOptions {
  // Text replaced in the guide's snippet, each of which must occur in it.
  std::vector<std::pair<std::string, std::string>> replacements;
};

class SshHost {
 public:
  explicit SshHost(const SshHostOptions& options);
  ~SshHost();  // stops sshd
  SshHost(const SshHost&) = delete;
  SshHost& operator=(const SshHost&) = delete;

  // Empty when the server runs; otherwise what went wrong.
  const std::string& Fault() const { return fault_; }
  // A pseudo-terminal session of the ssh client logged in to the server:
  // with a terminal (-tt) or without one (-T).
  PtyOptions Client(bool withTerminal) const;
  // What sshd wrote (its log, on standard error).
  std::string Log() const;
  const std::filesystem::path& Directory() const { return scratch_.path; }

 private:
  ScratchDirectory scratch_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool madePrivilegeDirectory_ = false;  // /run/sshd, removed again
  std::string fault_;
};

// The hosting guide's sshd snippet: the indented lines after its first
// line, a comment naming the drop-in file, up to the next blank line.
std::string GuideSshdSnippet(const std::filesystem::path& guide);

// The login name this test runs as.
std::string CurrentUserName();

// Whether a process whose command line holds the text is running.
bool ProcessWithArgumentRuns(const std::string& text);
