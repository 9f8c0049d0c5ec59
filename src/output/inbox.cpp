#include "output/inbox.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <source_location>
#include <utility>
#include <vector>

#include "output/file_failure.h"

namespace {

// Four digits of sequence a second; past that the inbox is not keeping up.
constexpr int kMaxSequence = 9999;

using InboxOutcome = std::variant<std::string, WriteFailure>;
// A step of the write: nothing when it went well, else the failure, with
// everything made so far removed.
using Step = std::optional<WriteFailure>;

// What a write into the inbox has made so far, undone on a failure so that
// nothing half-written and no empty folder is left.
struct InboxWrite {
  const InboxSetting& inbox;
  int directoryFd = -1;
  int folderFd = -1;
  int fileFd = -1;
  std::string folder{};
  std::string tempName{};
};

mode_t FolderMode(const InboxWrite& write) { return write.inbox.group ? 0750 : 0700; }
mode_t FileMode(const InboxWrite& write) { return write.inbox.group ? 0640 : 0600; }

WriteFailure Abandon(InboxWrite& write, int code, std::source_location where = std::source_location::current()) {
  if (write.fileFd >= 0) close(write.fileFd);
  if (write.folderFd >= 0) {
    if (!write.tempName.empty()) unlinkat(write.folderFd, write.tempName.c_str(), 0);
    close(write.folderFd);
  }
  if (write.directoryFd >= 0) {
    if (!write.folder.empty()) unlinkat(write.directoryFd, write.folder.c_str(), AT_REMOVEDIR);
    close(write.directoryFd);
  }
  return {code, where};
}

// The owner first, then the bits: the group never sees the thing before it
// is its own, and the umask does not count.
Step MakePrivate(InboxWrite& write, int fd, mode_t mode) {
  if (write.inbox.group && fchown(fd, static_cast<uid_t>(-1), *write.inbox.group) != 0) {
    return Abandon(write, FailureCodeFor(errno));
  }
  if (fchmod(fd, mode) != 0) return Abandon(write, FailureCodeFor(errno));
  return std::nullopt;
}

// The next free folder name, taken by making it: a name that exists is
// somebody else's, and the next number is tried.
Step TakeFolder(InboxWrite& write, std::chrono::system_clock::time_point now) {
  for (int sequence = 1; sequence <= kMaxSequence; ++sequence) {
    const std::string name = InboxFolderName(now, sequence);
    if (mkdirat(write.directoryFd, name.c_str(), 0700) == 0) {
      write.folder = name;
      return std::nullopt;
    }
    if (errno != EEXIST) return Abandon(write, FailureCodeFor(errno));
  }
  return Abandon(write, kTooManyFiles);
}

// The file's bytes written whole and synced, then the descriptor closed.
Step WriteAndClose(InboxWrite& write, std::string_view bytes, InboxWriteCall writeCall) {
  if (const int code = WriteWhole(write.fileFd, bytes, writeCall)) return Abandon(write, code);
  if (fsync(write.fileFd) != 0) return Abandon(write, FailureCodeFor(errno));
  const int fileFd = std::exchange(write.fileFd, -1);
  if (close(fileFd) != 0) return Abandon(write, FailureCodeFor(errno));
  return std::nullopt;
}

// A new folder of the application's own, open and private.
Step OpenOwnFolder(InboxWrite& write, std::chrono::system_clock::time_point now) {
  if (Step failed = TakeFolder(write, now)) return failed;
  write.folderFd = openat(write.directoryFd, write.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (write.folderFd < 0) return Abandon(write, FailureCodeFor(errno));
  return MakePrivate(write, write.folderFd, FolderMode(write));
}

// The file is complete and named; the syncs only make the names last.
// Returns the inbox path.
std::string Finish(InboxWrite& write, const std::string& name) {
  fsync(write.folderFd);
  fsync(write.directoryFd);
  close(write.folderFd);
  close(write.directoryFd);
  return write.folder + "/" + name;
}

// Where the file system has unnamed files (O_TMPFILE) the file is written
// and synced with no name at all, and only the whole file is given one, in
// its new folder: a process killed while writing (a session ended by force)
// leaves nothing behind. Nothing where unnamed files cannot be made; the
// caller then writes under a temporary name.
std::optional<InboxOutcome> WriteUnnamedFirst(InboxWrite& write, const std::string& name, std::string_view bytes,
                                              std::chrono::system_clock::time_point now, InboxWriteCall writeCall) {
  if (access("/proc/self/fd", X_OK) != 0) return std::nullopt;  // no way to name it
  write.fileFd = openat(write.directoryFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (write.fileFd < 0) return std::nullopt;
  if (Step failed = MakePrivate(write, write.fileFd, FileMode(write))) return *failed;
  if (const int code = WriteWhole(write.fileFd, bytes, writeCall)) return Abandon(write, code);
  if (fsync(write.fileFd) != 0) return Abandon(write, FailureCodeFor(errno));
  if (Step failed = OpenOwnFolder(write, now)) return *failed;
  const std::string unnamed = "/proc/self/fd/" + std::to_string(write.fileFd);
  if (linkat(AT_FDCWD, unnamed.c_str(), write.folderFd, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    return Abandon(write, FailureCodeFor(errno));
  }
  write.tempName = name;  // from here a failure removes the named file
  const int fileFd = std::exchange(write.fileFd, -1);
  if (close(fileFd) != 0) return Abandon(write, FailureCodeFor(errno));
  return Finish(write, name);
}

}  // namespace

std::string InboxFolderName(std::chrono::system_clock::time_point now, int sequence) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char name[40];
  std::snprintf(name, sizeof name, "%04d%02d%02dT%02d%02d%02dZ-%04d", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, sequence);
  return name;
}

std::variant<std::string, WriteFailure> WriteIntoInbox(const InboxSetting& setting, const std::string& name,
                                                       std::string_view bytes,
                                                       std::chrono::system_clock::time_point now,
                                                       InboxWriteCall writeCall) {
  InboxWrite write{setting};
  write.directoryFd = open(setting.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (write.directoryFd < 0) return Abandon(write, FailureCodeFor(errno));
  if (std::optional<InboxOutcome> unnamed = WriteUnnamedFirst(write, name, bytes, now, writeCall)) return *unnamed;
  if (Step failed = OpenOwnFolder(write, now)) return *failed;

  // The folder is this program's alone, so the temporary name cannot clash.
  const std::string tempName = "." + name + ".tmp";
  write.fileFd = openat(write.folderFd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (write.fileFd < 0) return Abandon(write, FailureCodeFor(errno));
  write.tempName = tempName;
  if (Step failed = MakePrivate(write, write.fileFd, FileMode(write))) return *failed;
  if (Step failed = WriteAndClose(write, bytes, writeCall)) return *failed;
  if (renameat(write.folderFd, tempName.c_str(), write.folderFd, name.c_str()) != 0) {
    return Abandon(write, FailureCodeFor(errno));
  }
  return Finish(write, name);
}

std::optional<gid_t> InboxGroupNamed(const std::string& name, std::string& error) {
  gid_t gid = 0;
  const group* entry = getgrnam(name.c_str());
  if (entry != nullptr) {
    gid = entry->gr_gid;
  } else {
    unsigned long number = 0;
    const auto [end, fault] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (name.empty() || fault != std::errc() || end != name.data() + name.size() ||
        number > static_cast<unsigned long>(static_cast<gid_t>(-1) - 1)) {
      error = "inbox group '" + name + "': no such group";
      return std::nullopt;
    }
    gid = static_cast<gid_t>(number);
  }
  if (gid == getegid()) return gid;
  const int count = getgroups(0, nullptr);
  std::vector<gid_t> groups(static_cast<size_t>(count > 0 ? count : 0));
  if (count > 0 && getgroups(count, groups.data()) == count) {
    for (const gid_t member : groups) {
      if (member == gid) return gid;
    }
  }
  error = "inbox group '" + name + "': the program does not run in this group";
  return std::nullopt;
}
