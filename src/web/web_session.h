// One applicant's browser session, in a process of its own: the WebSocket
// accepted on the connection the server handed over, and the program's main
// loop running on a platform that sends frames and files to the page and
// takes keys from it. It never returns: the process ends with one of the
// statuses of session_end.h.
#pragma once

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <cstdint>

#include "output/inbox.h"
#include "output/session_log.h"
#include "platform/session_clock.h"

using UpgradeRequest = boost::beast::http::request<boost::beast::http::empty_body>;

struct WebSessionLimits {
  int64_t idleMicros = kIdleLimitMicros;  // no key for this long ends the session
  int64_t sessionMicros = 60 * 60 * 1000000LL;
};

struct WebSessionSetting {
  WebSessionLimits limits;
  InboxSetting inbox;     // where the application goes
  SessionLogSetting log;  // where the session's line goes
};

// socketFd is the connection, request its upgrade request as the server
// read it. SIGTERM, SIGINT and SIGHUP must be blocked: the session takes
// them through a descriptor of its own and ends saying the server stops.
[[noreturn]] void RunWebSession(int socketFd, const UpgradeRequest& request, const WebSessionSetting& setting);
