// kvr-app --serve: the page over HTTP, and for each WebSocket upgrade from
// it a session in a process of its own. The server process holds no
// application data and never waits on a client: it accepts, answers the
// page's files, hands each upgrade, and each request for a route, to a new
// process, counts and reaps the processes, and says when one died
// abnormally; each session writes its own line in the session log.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "web/http_route.h"
#include "web/serve_address.h"
#include "web/web_session.h"

struct WebServerSetting {
  ServeAddress address;
  int maxSessions = 32;
  int maxSessionsPerAddress = 4;
  // Proxies whose X-Forwarded-For names the browser (its last address);
  // every other peer is the browser itself.
  std::vector<std::string> trustedProxies;
  std::string user;  // --user: the account to run as once listening; needed as root
  // Requests under these paths, each handled in a process of its own
  // (web/http_route.h); the session comes first, and a route answers every
  // path under its prefix, the page's files there too.
  std::vector<HttpRoute> routes;
  int maxRouteProcesses = 16;
  int maxRouteProcessesPerAddress = 4;
  std::chrono::seconds routeTimeLimit{15 * 60};  // a body and its reply, start to end
  WebSessionLimits limits;
  int keptFd = -1;             // the session log's descriptor, which every session's process keeps
  WebSessionProgram program;  // what runs in every session's process
  // SIGUSR1, after a rotation moved the log away: opens it afresh on the
  // kept descriptor, so sessions started from then on write there. Returns
  // what went wrong, or nothing; unset where the log is standard error.
  std::function<std::string()> reopenLog;
};

// Serves until SIGTERM, SIGINT or SIGHUP, then ends every session within a
// second and returns 0; returns 2 when it cannot listen.
int RunWebServer(const WebServerSetting& setting);
