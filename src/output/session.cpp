#include "output/session.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

void LogSessionEnd(Session& session, SessionEnd how) {
  if (session.ended) return;
  session.ended = how;
  if (!session.log.enabled) return;
  const std::string inboxPath = session.stored ? session.stored->inboxPath : std::string();
  const std::string line = SessionLogLine(session.log, how, inboxPath, std::time(nullptr));
  // One write: an O_APPEND write of a short line lands whole.
  ssize_t written;
  do {
    written = write(session.log.fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
}
