#include "output/session_log.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "output/application_reference.h"
#include "platform/quoted_text.h"

namespace {

// A value from a drop file, quoted so that a handle with blanks, quotes or
// control bytes can neither break the line nor forge another field.
std::string Quoted(const std::string& value) { return QuotedText(value, 64); }

}  // namespace

const char* SessionEndWord(SessionEnd how) {
  switch (how) {
    case SessionEnd::kCompleted: return "completed";
    case SessionEnd::kAborted: return "aborted";
    case SessionEnd::kTimeUp: return "time-up";
    case SessionEnd::kIdle: return "idle";
    case SessionEnd::kCarrierLost: return "carrier-lost";
    case SessionEnd::kServerStopping: return "server-stopping";
    case SessionEnd::kFailed: return "failed";
  }
  return "failed";
}

std::string SessionLogLine(const SessionLogSetting& setting, SessionEnd how, const std::string& inboxPath,
                           std::time_t now) {
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::string line = std::string(stamp) + " kvr-app[" + std::to_string(getpid()) + "]";
  if (!setting.node.empty()) line += " node=" + Quoted(setting.node);
  if (!setting.handle.empty()) line += " handle=" + Quoted(setting.handle);
  // An address checked as one (ClientAddress, or the server's own reading
  // of the peer), never a caller's text.
  if (!setting.from.empty()) line += " from=" + setting.from;
  line += " end=";
  line += SessionEndWord(how);
  line += " file=" + (inboxPath.empty() ? std::string("-") : Quoted(inboxPath));
  // The reference the applicant was shown, to find the session by.
  if (!inboxPath.empty()) line += " ref=" + ApplicationReference(inboxPath);
  return line + "\n";
}

int OpenSessionLog(const std::string& path, std::string& error, std::optional<gid_t> group) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "log file '" + path + "': " + std::strerror(errno);
    return -1;
  }
  struct stat status {};
  // Another's file (a host's own log) keeps the owner and mode it has.
  if (group && fstat(fd, &status) == 0 && status.st_uid == geteuid() &&
      (fchown(fd, static_cast<uid_t>(-1), *group) != 0 || fchmod(fd, 0640) != 0)) {
    error = "log file '" + path + "': " + std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

std::string ReopenSessionLog(const std::string& path, int fd, std::optional<gid_t> group) {
  std::string error;
  const int fresh = OpenSessionLog(path, error, group);
  if (fresh < 0) return error;
  if (dup3(fresh, fd, O_CLOEXEC) < 0) error = "log file '" + path + "': " + std::strerror(errno);
  close(fresh);
  return error;
}

std::string ClientAddress(std::string_view sshConnection) {
  const std::string first(sshConnection.substr(0, sshConnection.find(' ')));
  unsigned char address[sizeof(in6_addr)];
  if (inet_pton(AF_INET, first.c_str(), address) == 1 || inet_pton(AF_INET6, first.c_str(), address) == 1) return first;
  return std::string();
}
