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
  std::string line = SessionLogLine(session.log, how, inboxPath, std::time(nullptr));
  // The reason follows the line's last field.
  if (!session.failure.empty()) line.insert(line.size() - 1, " reason=" + session.failure);
  // One write: an O_APPEND write of a short line lands whole.
  ssize_t written;
  do {
    written = write(session.log.fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
}
