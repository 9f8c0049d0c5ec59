// One applicant's session as the program owns it: the group's details it
// shows, where the application goes, where the session's log line goes,
// what was stored and how the session ended.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "output/group_details.h"
#include "output/inbox.h"
#include "output/session_log.h"
#include "platform/session_end.h"
#include "platform/stored_application.h"

struct Session {
  GroupDetails group;                         // the addresses and the browser front's address
  std::optional<InboxSetting> inbox;          // a shared program's inbox; else a local run's single file
  SessionLogSetting log;                      // where the line goes, if anywhere
  std::optional<StoredApplication> stored;    // the application, once it is whole on disk
  std::optional<SessionEnd> ended;            // how it ended, once its line is written
  std::string failure;                        // why the application could not be stored, as the log says it
  std::vector<std::string> onApplication{};   // the host's command told of each application in the inbox
  // Where the browser front's address is set: a one-time code that opens
  // the upload of samples for the application of that reference, or empty.
  std::function<std::string(const std::string& reference)> sampleCode{};
};

// Writes the session's one line with one write(2), so that lines of
// concurrent sessions appended to one file never interleave; only the first
// end counts, later calls do nothing.
void LogSessionEnd(Session& session, SessionEnd how);
