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
#include "screen/text_console.h"

namespace {

// Four digits of sequence a second; past that the inbox is not keeping up.
constexpr int kMaxSequence = 9999;

std::optional<InboxSetting> inbox;
std::string lastInboxPath;

mode_t FolderMode() { return inbox->group ? 0750 : 0700; }
mode_t FileMode() { return inbox->group ? 0640 : 0600; }

// What a write into the inbox has made so far, undone on a failure so that
// nothing half-written and no empty folder is left.
struct InboxWrite {
  int directoryFd = -1;
  int folderFd = -1;
  int fileFd = -1;
  std::string folder;
  std::string tempName;
};

[[noreturn]] void Abandon(InboxWrite& write, int code, std::source_location where = std::source_location::current()) {
  if (write.fileFd >= 0) close(write.fileFd);
  if (write.folderFd >= 0) {
    if (!write.tempName.empty()) unlinkat(write.folderFd, write.tempName.c_str(), 0);
    close(write.folderFd);
  }
  if (write.directoryFd >= 0) {
    if (!write.folder.empty()) unlinkat(write.directoryFd, write.folder.c_str(), AT_REMOVEDIR);
    close(write.directoryFd);
  }
  FailProgram(code, where);
}

// The owner first, then the bits: the group never sees the thing before it
// is its own, and the umask does not count.
void MakePrivate(InboxWrite& write, int fd, mode_t mode) {
  if (inbox->group && fchown(fd, static_cast<uid_t>(-1), *inbox->group) != 0) Abandon(write, FailureCodeFor(errno));
  if (fchmod(fd, mode) != 0) Abandon(write, FailureCodeFor(errno));
}

// The next free folder name, taken by making it: a name that exists is
// somebody else's, and the next number is tried.
void TakeFolder(InboxWrite& write, std::chrono::system_clock::time_point now) {
  for (int sequence = 1; sequence <= kMaxSequence; ++sequence) {
    const std::string name = InboxFolderName(now, sequence);
    if (mkdirat(write.directoryFd, name.c_str(), 0700) == 0) {
      write.folder = name;
      return;
    }
    if (errno != EEXIST) Abandon(write, FailureCodeFor(errno));
  }
  Abandon(write, kTooManyFiles);
}

// The file's bytes written whole and synced, then the descriptor closed.
void WriteAndClose(InboxWrite& write, std::string_view bytes, InboxWriteCall writeCall) {
  if (const int code = WriteWhole(write.fileFd, bytes, writeCall)) Abandon(write, code);
  if (fsync(write.fileFd) != 0) Abandon(write, FailureCodeFor(errno));
  const int fileFd = std::exchange(write.fileFd, -1);
  if (close(fileFd) != 0) Abandon(write, FailureCodeFor(errno));
}

// A new folder of the application's own, open and private.
void OpenOwnFolder(InboxWrite& write, std::chrono::system_clock::time_point now) {
  TakeFolder(write, now);
  write.folderFd = openat(write.directoryFd, write.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (write.folderFd < 0) Abandon(write, FailureCodeFor(errno));
  MakePrivate(write, write.folderFd, FolderMode());
}

// The file is complete and named; the syncs only make the names last.
void Finish(InboxWrite& write, const std::string& name) {
  fsync(write.folderFd);
  fsync(write.directoryFd);
  close(write.folderFd);
  close(write.directoryFd);
  lastInboxPath = write.folder + "/" + name;
}

// Where the file system has unnamed files (O_TMPFILE) the file is written
// and synced with no name at all, and only the whole file is given one, in
// its new folder: a process killed while writing (a session ended by force)
// leaves nothing behind. False where unnamed files cannot be made; the
// caller then writes under a temporary name.
bool WriteUnnamedFirst(InboxWrite& write, const std::string& name, std::string_view bytes,
                       std::chrono::system_clock::time_point now, InboxWriteCall writeCall) {
  if (access("/proc/self/fd", X_OK) != 0) return false;  // no way to name it
  write.fileFd = openat(write.directoryFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (write.fileFd < 0) return false;
  MakePrivate(write, write.fileFd, FileMode());
  if (const int code = WriteWhole(write.fileFd, bytes, writeCall)) Abandon(write, code);
  if (fsync(write.fileFd) != 0) Abandon(write, FailureCodeFor(errno));
  OpenOwnFolder(write, now);
  const std::string unnamed = "/proc/self/fd/" + std::to_string(write.fileFd);
  if (linkat(AT_FDCWD, unnamed.c_str(), write.folderFd, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    Abandon(write, FailureCodeFor(errno));
  }
  write.tempName = name;  // from here a failure removes the named file
  const int fileFd = std::exchange(write.fileFd, -1);
  if (close(fileFd) != 0) Abandon(write, FailureCodeFor(errno));
  Finish(write, name);
  return true;
}

}  // namespace

void UseInbox(const InboxSetting& setting) {
  inbox = setting;
  lastInboxPath.clear();
}

void StopUsingInbox() {
  inbox.reset();
  lastInboxPath.clear();
}

const std::string& LastInboxPath() { return lastInboxPath; }

bool InboxInUse() { return inbox.has_value(); }

std::string InboxFolderName(std::chrono::system_clock::time_point now, int sequence) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char name[40];
  std::snprintf(name, sizeof name, "%04d%02d%02dT%02d%02d%02dZ-%04d", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, sequence);
  return name;
}

void WriteIntoInbox(const std::string& name, std::string_view bytes, std::chrono::system_clock::time_point now,
                    InboxWriteCall writeCall) {
  InboxWrite write;
  write.directoryFd = open(inbox->directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (write.directoryFd < 0) Abandon(write, FailureCodeFor(errno));
  if (WriteUnnamedFirst(write, name, bytes, now, writeCall)) return;
  OpenOwnFolder(write, now);

  // The folder is this program's alone, so the temporary name cannot clash.
  const std::string tempName = "." + name + ".tmp";
  write.fileFd = openat(write.folderFd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (write.fileFd < 0) Abandon(write, FailureCodeFor(errno));
  write.tempName = tempName;
  MakePrivate(write, write.fileFd, FileMode());
  WriteAndClose(write, bytes, writeCall);
  if (renameat(write.folderFd, tempName.c_str(), write.folderFd, name.c_str()) != 0) {
    Abandon(write, FailureCodeFor(errno));
  }
  Finish(write, name);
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
