// The session log: one line per applicant's session, so a sysop can tie a
// file in the inbox to the board user who wrote it. Time, the board user's
// handle and node where a DOOR32.SYS gave them, how the session ended and
// the inbox path written; never any answer from the form.
#pragma once

#include <ctime>
#include <string>

#include "platform/session_end.h"

struct SessionLogSetting {
  int fd = 2;  // standard error, or --log FILE opened O_APPEND
  std::string handle;
  std::string node;
  bool enabled = false;
  std::string from{};  // the browser's address, as the server saw it; empty elsewhere
};

// The words the line uses for an end: "completed", "aborted", "time-up",
// "idle", "carrier-lost", "server-stopping", "failed".
const char* SessionEndWord(SessionEnd how);

// The line itself, with its line end, for the given UTC time.
std::string SessionLogLine(const SessionLogSetting& setting, SessionEnd how, const std::string& inboxPath,
                           std::time_t now);

// Opens --log FILE for appending, 0600 where it is made. Returns the
// descriptor, or -1 with one line in error.
int OpenSessionLog(const std::string& path, std::string& error);
// Opens path afresh onto fd (the log moved away by a rotation). Returns
// the fault in one line, or an empty text; fd is unchanged on a fault.
std::string ReopenSessionLog(const std::string& path, int fd);
