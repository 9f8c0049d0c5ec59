#include "output/application_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <source_location>
#include <string_view>
#include <utility>

#include "output/application_text.h"
#include "form/file_stem.h"
#include "output/file_failure.h"
#include "platform/cp437.h"

namespace {

// A step of the write: nothing when it went well, else the failure.
using Step = std::optional<WriteFailure>;

// The new file is written under a temporary name beside the final one and
// renamed over it only when complete.
struct PendingFile {
  int fd = -1;
  std::string tempName;
};

// Drops the temporary file, so that a failure leaves any earlier file of the
// name as it was.
WriteFailure Abandon(PendingFile& file, int code, std::source_location where = std::source_location::current()) {
  if (file.fd >= 0) close(file.fd);
  if (!file.tempName.empty()) unlink(file.tempName.c_str());
  return {code, where};
}

// A directory or a read-only file of the name is refused. A file without
// any write bit counts as read-only even for a user whose rights would let
// it be replaced; a symbolic link is replaced, never followed.
Step CheckExistingFile(PendingFile& file, const std::string& name) {
  struct stat status {};
  if (lstat(name.c_str(), &status) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return Abandon(file, FailureCodeFor(errno));
  }
  if (S_ISDIR(status.st_mode)) return Abandon(file, kPathFileAccessError);
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  if ((status.st_mode & 0222) == 0) return Abandon(file, kPathFileAccessError);
  if (faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) {
    return Abandon(file, errno == EACCES ? kPathFileAccessError : FailureCodeFor(errno));
  }
  return std::nullopt;
}

Step CreateTemporaryFile(PendingFile& file, const std::string& name) {
  const std::string prefix = "." + name + "." + std::to_string(getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string tempName = prefix + std::to_string(attempt) + ".tmp";
    const int fd = open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      file.fd = fd;
      file.tempName = tempName;
      return std::nullopt;
    }
    if (errno != EEXIST) return Abandon(file, FailureCodeFor(errno));
  }
  return Abandon(file, kTooManyFiles);
}

// Makes the rename itself last; the file is complete either way, so a
// failure here changes nothing for the applicant.
void SyncCurrentDirectory() {
  const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The file in the current directory, complete before it takes the name.
Step WriteLocalFile(const std::string& name, std::string_view text, const WriterCalls& calls) {
  PendingFile file;
  if (Step failed = CheckExistingFile(file, name)) return failed;
  if (Step failed = CreateTemporaryFile(file, name)) return failed;
  if (const int code = WriteWhole(file.fd, text, calls.write)) return Abandon(file, code);
  if (fsync(file.fd) != 0) return Abandon(file, FailureCodeFor(errno));
  if (close(std::exchange(file.fd, -1)) != 0) return Abandon(file, FailureCodeFor(errno));
  if (rename(file.tempName.c_str(), name.c_str()) != 0) return Abandon(file, FailureCodeFor(errno));
  SyncCurrentDirectory();
  return std::nullopt;
}

}  // namespace

std::string FileStem(const FormModel& model) {
  const FieldPlace field = model.fileStemField;
  if (field.page < 1) return {};
  std::string stem = model.answer[field.page][field.row];
  for (char& c : stem) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return stem;
}

WriteOutcome WriteApplicationFile(const FormModel& model, const GroupDetails& group,
                                  const std::optional<InboxSetting>& inbox, const WriterCalls& calls) {
  const std::string stem = FileStem(model);
  if (!CanNameFile(stem)) return WriteFailure{kBadFileName, std::source_location::current()};
  // The name on disk is the UTF-8 form of the code page 437 name, so that it
  // shows as the applicant typed it.
  StoredApplication stored;
  stored.fileName = Cp437ToUtf8(stem + "-kvr.app");
  const auto now = calls.clock();
  stored.bytes = ApplicationFileText(model, stem, group, now);
  if (inbox) {
    std::variant<std::string, WriteFailure> path = WriteIntoInbox(*inbox, stored.fileName, stored.bytes, now, calls.write);
    if (WriteFailure* failed = std::get_if<WriteFailure>(&path)) {
      failed->unstored = std::move(stored);
      return *failed;
    }
    stored.inboxPath = std::get<std::string>(path);
  } else if (Step failed = WriteLocalFile(stored.fileName, stored.bytes, calls)) {
    failed->unstored = std::move(stored);
    return *failed;
  }
  return stored;
}
