#include "output/inbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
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
// nothing half-written and no empty folder is left. The folder is built
// under a hidden name and renamed into place whole, so no state of a kill
// leaves a visible partial folder; a hidden one left by a kill is swept
// later.
struct InboxWrite {
  const InboxSetting& inbox;
  int directoryFd = -1;
  int folderFd = -1;
  int fileFd = -1;
  std::string hidden{};    // the folder's name while it is built
  std::string fileName{};  // the file's name in it, once it has one
};

mode_t FolderMode(const InboxWrite& write) { return write.inbox.group ? 0750 : 0700; }
mode_t FileMode(const InboxWrite& write) { return write.inbox.group ? 0640 : 0600; }

WriteFailure Abandon(InboxWrite& write, int code, std::source_location where = std::source_location::current()) {
  if (write.fileFd >= 0) close(write.fileFd);
  if (write.folderFd >= 0) {
    if (!write.fileName.empty()) unlinkat(write.folderFd, write.fileName.c_str(), 0);
    close(write.folderFd);
  }
  if (write.directoryFd >= 0) {
    if (!write.hidden.empty()) unlinkat(write.directoryFd, write.hidden.c_str(), AT_REMOVEDIR);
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

// A hidden folder of the application's own, open and private.
Step OpenHiddenFolder(InboxWrite& write, std::chrono::system_clock::time_point now) {
  const std::string stem = std::string(kInboxHiddenPrefix) + InboxFolderName(now, 0) + "-" + std::to_string(getpid());
  for (int attempt = 0; attempt <= kMaxSequence; ++attempt) {
    const std::string name = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
    if (mkdirat(write.directoryFd, name.c_str(), 0700) == 0) {
      write.hidden = name;
      break;
    }
    if (errno != EEXIST) return Abandon(write, FailureCodeFor(errno));
  }
  if (write.hidden.empty()) return Abandon(write, kTooManyFiles);
  write.folderFd = openat(write.directoryFd, write.hidden.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (write.folderFd < 0) return Abandon(write, FailureCodeFor(errno));
  return MakePrivate(write, write.folderFd, FolderMode(write));
}

// Renames from to to unless to exists. Where the file system cannot say
// so in one call, a name that is there is skipped first; a folder that
// appears between the look and the rename is never empty, and a rename
// onto a folder that is not empty fails.
int RenameNoReplace(int directoryFd, const char* from, const char* to) {
  if (renameat2(directoryFd, from, directoryFd, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  struct stat existing {};
  if (fstatat(directoryFd, to, &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  if (renameat(directoryFd, from, directoryFd, to) == 0) return 0;
  if (errno == ENOTEMPTY) errno = EEXIST;
  return -1;
}

// The whole folder renamed to the next free name: a name that exists is
// somebody else's, and the next number is tried. Returns the inbox path.
InboxOutcome PlaceFolder(InboxWrite& write, std::chrono::system_clock::time_point now) {
  if (fsync(write.folderFd) != 0) return Abandon(write, FailureCodeFor(errno));
  for (int sequence = 1; sequence <= kMaxSequence; ++sequence) {
    const std::string folder = InboxFolderName(now, sequence);
    if (RenameNoReplace(write.directoryFd, write.hidden.c_str(), folder.c_str()) == 0) {
      fsync(write.directoryFd);  // only makes the name last
      close(write.folderFd);
      close(write.directoryFd);
      return folder + "/" + write.fileName;
    }
    if (errno != EEXIST) return Abandon(write, FailureCodeFor(errno));
  }
  return Abandon(write, kTooManyFiles);
}

// Where the file system has unnamed files (O_TMPFILE) the file is written
// and synced with no name at all, and only the whole file is given one:
// a process killed while writing leaves nothing behind. Nothing where
// unnamed files cannot be made; the caller then writes it under its name
// in the hidden folder.
std::optional<InboxOutcome> WriteUnnamedFirst(InboxWrite& write, const std::string& name, std::string_view bytes,
                                              std::chrono::system_clock::time_point now, InboxWriteCall writeCall) {
  if (access("/proc/self/fd", X_OK) != 0) return std::nullopt;  // no way to name it
  write.fileFd = openat(write.directoryFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (write.fileFd < 0) return std::nullopt;
  if (Step failed = MakePrivate(write, write.fileFd, FileMode(write))) return *failed;
  if (const int code = WriteWhole(write.fileFd, bytes, writeCall)) return Abandon(write, code);
  if (fsync(write.fileFd) != 0) return Abandon(write, FailureCodeFor(errno));
  if (Step failed = OpenHiddenFolder(write, now)) return *failed;
  const std::string unnamed = "/proc/self/fd/" + std::to_string(write.fileFd);
  if (linkat(AT_FDCWD, unnamed.c_str(), write.folderFd, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    return Abandon(write, FailureCodeFor(errno));
  }
  write.fileName = name;
  const int fileFd = std::exchange(write.fileFd, -1);
  if (close(fileFd) != 0) return Abandon(write, FailureCodeFor(errno));
  return PlaceFolder(write, now);
}

// The file under its own name in the hidden folder, written whole and synced.
InboxOutcome WriteNamedInHiddenFolder(InboxWrite& write, const std::string& name, std::string_view bytes,
                                      std::chrono::system_clock::time_point now, InboxWriteCall writeCall) {
  if (Step failed = OpenHiddenFolder(write, now)) return *failed;
  write.fileFd = openat(write.folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (write.fileFd < 0) return Abandon(write, FailureCodeFor(errno));
  write.fileName = name;
  if (Step failed = MakePrivate(write, write.fileFd, FileMode(write))) return *failed;
  if (const int code = WriteWhole(write.fileFd, bytes, writeCall)) return Abandon(write, code);
  if (fsync(write.fileFd) != 0) return Abandon(write, FailureCodeFor(errno));
  const int fileFd = std::exchange(write.fileFd, -1);
  if (close(fileFd) != 0) return Abandon(write, FailureCodeFor(errno));
  return PlaceFolder(write, now);
}

// Removes a hidden folder a killed writer left: its files, then itself.
void RemoveLeftover(int directoryFd, const char* name) {
  const int folderFd = openat(directoryFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folderFd < 0) return;
  DIR* folder = fdopendir(folderFd);
  if (folder == nullptr) {
    close(folderFd);
    return;
  }
  while (const dirent* entry = readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      unlinkat(folderFd, entry->d_name, 0);
    }
  }
  closedir(folder);
  unlinkat(directoryFd, name, AT_REMOVEDIR);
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
  SweepInboxLeftovers(setting.directory, now);
  if (setting.writing) setting.writing(true);
  struct Over {
    const InboxSetting& setting;
    ~Over() {
      if (setting.writing) setting.writing(false);
    }
  } over{setting};
  InboxWrite write{setting};
  write.directoryFd = open(setting.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (write.directoryFd < 0) return Abandon(write, FailureCodeFor(errno));
  if (std::optional<InboxOutcome> unnamed = WriteUnnamedFirst(write, name, bytes, now, writeCall)) return *unnamed;
  return WriteNamedInHiddenFolder(write, name, bytes, now, writeCall);
}

void SweepInboxLeftovers(const std::string& directory, std::chrono::system_clock::time_point now) {
  const int directoryFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directoryFd < 0) return;
  DIR* listing = fdopendir(dup(directoryFd));
  if (listing == nullptr) {
    close(directoryFd);
    return;
  }
  const std::time_t before = std::chrono::system_clock::to_time_t(now - kInboxLeftoverAge);
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(listing)) {
    if (!std::string_view(entry->d_name).starts_with(kInboxHiddenPrefix)) continue;
    struct stat status {};
    if (fstatat(directoryFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode) &&
        status.st_mtime < before) {
      stale.push_back(entry->d_name);
    }
  }
  closedir(listing);
  for (const std::string& name : stale) RemoveLeftover(directoryFd, name.c_str());
  close(directoryFd);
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
