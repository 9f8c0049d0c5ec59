// The session log: one line per applicant's session, so a sysop can tie a
// file in the inbox to the board user who wrote it. Time, the board user's
// handle and node where a DOOR32.SYS gave them, how the session ended and
// the inbox path written; never any answer from the form.
#pragma once

#include <ctime>
#include <string>

enum class SessionEnd { kCompleted, kAborted, kTimeUp, kIdle, kCarrierLost, kServerStopping, kFailed };

struct SessionLogSetting {
  int fd = 2;  // standard error, or --log FILE opened O_APPEND
  std::string handle;
  std::string node;
  bool enabled = false;
};

void UseSessionLog(const SessionLogSetting& setting);

// Writes the session's one line with one write(2), so that lines of
// concurrent sessions appended to one file never interleave (once; later
// calls do nothing).
void LogSessionEnd(SessionEnd how);

// The session's line for the ways the program ends by itself: status 0 is
// completed where a file went into the inbox, else aborted (the applicant
// left); any other status failed.
void LogProgramExit(int status);
// And for an end signal: a hangup is a lost carrier, SIGTERM the host
// stopping the program; any other failed.
void LogEndSignal(int signalNumber);

// The words the line uses for an end: "completed", "aborted", "time-up",
// "idle", "carrier-lost", "server-stopping", "failed".
const char* SessionEndWord(SessionEnd how);

// The line itself, with its line end, for the given UTC time.
std::string SessionLogLine(const SessionLogSetting& setting, SessionEnd how, const std::string& inboxPath,
                           std::time_t now);

// Opens --log FILE for appending, 0600 where it is made. Returns the
// descriptor, or -1 with one line in error.
int OpenSessionLog(const std::string& path, std::string& error);
