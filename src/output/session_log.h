// The session log: one line per applicant's session, so a sysop can tie a
// file in the inbox to the board user who wrote it. Time, the board user's
// handle and node where a DOOR32.SYS gave them, the address an ssh client
// came from, how the session ended, the inbox path written and its
// reference; never any answer from the form.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/session_end.h"

struct SessionLogSetting {
  int fd = 2;  // standard error, or --log FILE opened O_APPEND
  std::string handle;
  std::string node;
  bool enabled = false;
  // The caller's address: the browser's as the server saw it, the ssh
  // client's from SSH_CONNECTION; empty elsewhere.
  std::string from{};
};

// The words the line uses for an end: "completed", "aborted", "time-up",
// "idle", "carrier-lost", "server-stopping", "failed".
const char* SessionEndWord(SessionEnd how);

// The line itself, with its line end, for the given UTC time.
std::string SessionLogLine(const SessionLogSetting& setting, SessionEnd how, const std::string& inboxPath,
                           std::time_t now);

// The ssh client's address from SSH_CONNECTION ("ADDR PORT ADDR PORT"): its
// first field where that is an IPv4 or IPv6 address, else an empty text.
std::string ClientAddress(std::string_view sshConnection);

// Opens --log FILE for appending, 0600 where it is made; with the inbox's
// group (--inbox-group), a file of the program's own is given to that group
// and made 0640, as the applications are, so the staff can read it too.
// Returns the descriptor, or -1 with one line in error.
int OpenSessionLog(const std::string& path, std::string& error, std::optional<gid_t> group = std::nullopt);
// Opens path afresh onto fd (the log moved away by a rotation). Returns
// the fault in one line, or an empty text; fd is unchanged on a fault.
std::string ReopenSessionLog(const std::string& path, int fd, std::optional<gid_t> group = std::nullopt);
