// The host's command told of each application stored in an inbox
// (on_application): run with no shell, the folder as its last argument and
// the application's kind, handle and reference in its environment, so that
// the group hears of an application as it arrives. It never delays or
// touches the applicant's session: the program does not wait for it, and
// its failure is one short line in the session log.
#pragma once

#include <chrono>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "output/inbox_index.h"

// Text that may go into another program's environment: UTF-8 with no
// control character, not empty, at most 256 bytes.
bool IsPrintableText(std::string_view text);

// The environment the command gets: the program's own without any KVR_
// variable, then KVR_KIND ("artist" or "board"), KVR_REFERENCE and, where
// it is printable text, KVR_HANDLE.
std::vector<std::string> ApplicationHookEnvironment(char* const* environment, const std::string& reference,
                                                    const ApplicationSummary& summary);

// A command still running so long after it started is killed, with all
// it started, and that is logged as its failure.
inline constexpr std::chrono::seconds kApplicationHookTimeLimit{600};

// Starts command (a program and its arguments, looked up in PATH) for the
// application stored as inboxPath ("<reference>/<file>") under the current
// directory, and returns at once. A command that cannot start, ends other
// than with status 0 or outlives timeLimit leaves one line in logFd,
// unless logFd is a terminal (the applicant's screen).
void RunApplicationHook(const std::vector<std::string>& command, const std::string& inboxPath,
                        std::string_view fileBytes, int logFd,
                        std::chrono::seconds timeLimit = kApplicationHookTimeLimit);

// The line a failed command leaves, with its line end: the UTC time, the
// program and session's process id, the reference and what went wrong.
std::string ApplicationHookFailureLine(std::time_t now, int sessionPid, const std::string& reference,
                                       const std::string& what);
