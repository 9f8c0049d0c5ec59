// One applicant's browser session, in a process of its own: the WebSocket
// accepted on the connection the server handed over, and the applicant's
// program running on a platform that sends frames and files to the page and
// takes keys from it. It never returns: the process ends with one of the
// statuses of session_end.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/idle_warning.h"
#include "platform/session_clock.h"
#include "platform/session_end.h"
#include "platform/stored_application.h"

// How long a session whose page went away (a reload, a closed tab, a
// dropped connection) waits for it to come back with its token.
inline constexpr int kReclaimSeconds = 120;

// The session's times; the test tools shorten them, the program never does.
struct WebSessionLimits {
  int64_t idleMicros = kIdleLimitMicros;  // no key for this long ends the session
  int64_t sessionMicros = kSessionLimitMicros;
  int64_t idleWarningMicros = kIdleWarningMicros;  // row 25 warns this long before the idle limit
  int64_t reclaimMicros = int64_t{kReclaimSeconds} * 1000000;
};

// What the server tells a session's program before anything else: the
// browser's address (the peer's, or the one a trusted proxy forwarded) and
// how to tell the server that the application is being written, so that a
// server stopping lets the write finish.
struct WebSessionFacts {
  std::string from;
  std::function<void(bool)> writing;
};

// What the program gives every session: where the session's end is told
// (its log line), and the applicant's program, run on the session's
// platform once the page is greeted; it never returns.
struct WebSessionProgram {
  std::function<void(SessionEnd)> sessionEnded;
  std::function<void()> run;
  std::function<void(const WebSessionFacts&)> started{};  // told first, where set
  // After the FILE of a stored application: the SAMPLES text for the page
  // (wire.h), or empty where the application takes no samples here.
  std::function<std::string(const StoredApplication&)> samplesOffer{};
};

struct WebSessionSetting {
  WebSessionLimits limits;
  WebSessionProgram program;
  WebSessionFacts facts;
  // The session's end of its handover channel (connection_handover.h), on
  // which a page coming back arrives, and the token that names the
  // session; -1 or empty: the session ends when its connection is lost.
  int handoverFd = -1;
  std::string token{};
};

// The upgrade request as the server read it; only the web sources see inside.
struct UpgradeRequest;

// socketFd is the connection, request its upgrade request as the server
// read it. SIGTERM, SIGINT and SIGHUP must be blocked: the session takes
// them through a descriptor of its own and ends saying the server stops.
[[noreturn]] void RunWebSession(int socketFd, const UpgradeRequest& request, const WebSessionSetting& setting);
