#include "output/application_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <source_location>
#include <string_view>
#include <utility>

#include "output/application_text.h"
#include "output/file_failure.h"
#include "output/inbox.h"
#include "platform/cp437.h"
#include "screen/text_console.h"

// Addresses under a reserved example domain: no real mailbox is implied.
const char* const SubmissionAddress = "apply@kolvar.example";
const char* const FirstContactAddress = "talbrisk@kolvar.example";
const char* const SecondContactAddress = "staff@kolvar.example";

namespace {

std::chrono::system_clock::time_point SystemClock() { return std::chrono::system_clock::now(); }

WallClock wallClock = SystemClock;
FileWriteCall fileWrite = ::write;

// The bytes a file name may not hold, with "/" among them so that the name
// never leads into another directory. The name already has its one full
// stop, so the stem may have none.
bool IsBadStemByte(char byte) {
  return static_cast<uint8_t>(byte) < 32 || std::string_view("\"+,:;<=>[]|*?/.").find(byte) != std::string_view::npos;
}

// The new file is written under a temporary name beside the final one and
// renamed over it only when complete.
struct PendingFile {
  int fd = -1;
  std::string tempName;
};

// Drops the temporary file, so that a failure leaves any earlier file of the
// name as it was, then ends the program.
[[noreturn]] void Abandon(PendingFile& file, int code,
                          std::source_location where = std::source_location::current()) {
  if (file.fd >= 0) close(file.fd);
  if (!file.tempName.empty()) unlink(file.tempName.c_str());
  FailProgram(code, where);
}

// A directory or a read-only file of the name is refused. A file without
// any write bit counts as read-only even for a user whose rights would let
// it be replaced; a symbolic link is replaced, never followed.
void CheckExistingFile(PendingFile& file, const std::string& name) {
  struct stat status {};
  if (lstat(name.c_str(), &status) != 0) {
    if (errno == ENOENT) return;
    Abandon(file, FailureCodeFor(errno));
  }
  if (S_ISDIR(status.st_mode)) Abandon(file, kPathFileAccessError);
  if (!S_ISREG(status.st_mode)) return;
  if ((status.st_mode & 0222) == 0) Abandon(file, kPathFileAccessError);
  if (faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) {
    Abandon(file, errno == EACCES ? kPathFileAccessError : FailureCodeFor(errno));
  }
}

void CreateTemporaryFile(PendingFile& file, const std::string& name) {
  const std::string prefix = "." + name + "." + std::to_string(getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string tempName = prefix + std::to_string(attempt) + ".tmp";
    const int fd = open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      file.fd = fd;
      file.tempName = tempName;
      return;
    }
    if (errno != EEXIST) Abandon(file, FailureCodeFor(errno));
  }
  Abandon(file, kTooManyFiles);
}

void WriteAll(PendingFile& file, std::string_view bytes) {
  if (const int code = WriteWhole(file.fd, bytes, fileWrite)) Abandon(file, code);
}

// Makes the rename itself last; the file is complete either way, so a
// failure here changes nothing for the applicant.
void SyncCurrentDirectory() {
  const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

std::string FileStem(const FormModel& model) {
  std::string stem = model.answer[1][2];
  for (char& c : stem) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return stem;
}

void WriteApplicationFile(const FormModel& model) {
  PendingFile file;
  const std::string stem = FileStem(model);
  for (char byte : stem) {
    if (IsBadStemByte(byte)) Abandon(file, kBadFileName);
  }
  // The name on disk is the UTF-8 form of the code page 437 name, so that it
  // shows as the applicant typed it.
  const std::string name = Cp437ToUtf8(stem + "-kvr.app");
  const auto now = wallClock();
  const std::string text = ApplicationFileText(model, stem, now);
  if (InboxInUse()) {
    WriteIntoInbox(name, text, now, fileWrite);
  } else {
    CheckExistingFile(file, name);
    CreateTemporaryFile(file, name);
    WriteAll(file, text);
    if (fsync(file.fd) != 0) Abandon(file, FailureCodeFor(errno));
    if (close(std::exchange(file.fd, -1)) != 0) Abandon(file, FailureCodeFor(errno));
    if (rename(file.tempName.c_str(), name.c_str()) != 0) Abandon(file, FailureCodeFor(errno));
    SyncCurrentDirectory();
  }
  ActivePlatform().ApplicationWritten(name, text);
}

void SetApplicationClock(WallClock clock) { wallClock = clock != nullptr ? clock : SystemClock; }

void SetFileWriteCall(FileWriteCall call) { fileWrite = call != nullptr ? call : ::write; }
