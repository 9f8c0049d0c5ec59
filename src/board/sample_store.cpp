#include "board/sample_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "board/sample_name.h"
#include "output/file_failure.h"

namespace {

// The inbox's folder names, which are all a reference may be.
bool PlainFolderName(const std::string& name) {
  return !name.empty() && name.size() < 64 && !name.starts_with('.') && name.find('/') == std::string::npos;
}

std::string SamplesPath(const SampleKeyPlace& place, const std::string& reference) {
  return place.inbox + "/" + reference + "/" + std::string(kSamplesFolder);
}

struct Holdings {
  int files = 0;
  uint64_t bytes = 0;
};

// What the folder holds now: its whole files, not the hidden ones being written.
Holdings Held(int folder) {
  Holdings held;
  const int listed = dup(folder);
  DIR* directory = listed >= 0 ? fdopendir(listed) : nullptr;
  if (directory == nullptr) {
    if (listed >= 0) close(listed);
    return held;
  }
  rewinddir(directory);
  while (const dirent* entry = readdir(directory)) {
    if (entry->d_name[0] == '.') continue;
    struct stat about {};
    if (fstatat(folder, entry->d_name, &about, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(about.st_mode)) continue;
    ++held.files;
    held.bytes += static_cast<uint64_t>(about.st_size);
  }
  closedir(directory);
  return held;
}

SampleRefusal RoomFor(int folder, const SampleLimits& limits, uint64_t length) {
  const Holdings held = Held(folder);
  if (held.files >= limits.maxFiles) return SampleRefusal::kTooMany;
  if (held.bytes + length > limits.maxTotalBytes) return SampleRefusal::kTotalTooLarge;
  return SampleRefusal::kNone;
}

// A file being written: unnamed (O_TMPFILE) where the file system allows,
// else under a hidden name that only this writer uses.
struct Unplaced {
  int fd = -1;
  std::string hidden;  // empty for an unnamed file
};

Unplaced OpenUnplaced(int folder) {
  Unplaced file;
  if (access("/proc/self/fd", X_OK) == 0) {
    file.fd = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (file.fd >= 0) return file;
  }
  file.hidden = ".tmp-sample-" + std::to_string(getpid());
  file.fd = openat(folder, file.hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (file.fd < 0) file.hidden.clear();
  return file;
}

void Discard(int folder, Unplaced& file) {
  if (file.fd >= 0) close(file.fd);
  if (!file.hidden.empty()) unlinkat(folder, file.hidden.c_str(), 0);
  file = Unplaced{};
}

// Gives the whole file a name of its own, never replacing another: the
// safe name, or with a number added.
std::string Place(int folder, const Unplaced& file, const std::string& name) {
  const std::string source = file.hidden.empty() ? "/proc/self/fd/" + std::to_string(file.fd) : file.hidden;
  const int sourceDir = file.hidden.empty() ? AT_FDCWD : folder;
  const int flags = file.hidden.empty() ? AT_SYMLINK_FOLLOW : 0;
  for (int number = 1; number < 1000; ++number) {
    const std::string candidate = number == 1 ? name : NumberedSampleName(name, number);
    if (linkat(sourceDir, source.c_str(), folder, candidate.c_str(), flags) == 0) return candidate;
    if (errno != EEXIST) return {};
  }
  return {};
}

}  // namespace

bool MakeSamplesFolder(const SampleKeyPlace& place, const std::string& reference) {
  if (!PlainFolderName(reference)) return false;
  const std::string path = SamplesPath(place, reference);
  const mode_t mode = place.group ? 0770 : 0700;
  if (mkdir(path.c_str(), mode) != 0) return errno == EEXIST;
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool made = !place.group || fchown(fd, static_cast<uid_t>(-1), *place.group) == 0;
  made = made && fchmod(fd, mode) == 0;
  close(fd);
  return made;
}

SampleOutcome StoreSample(const SampleKeyPlace& place, const SampleLimits& limits, const std::string& reference,
                          std::string_view uploaded, uint64_t length,
                          const std::function<BodyRead(std::string& chunk)>& body) {
  if (length == 0) return {SampleRefusal::kEmpty, {}};
  if (length > limits.maxFileBytes) return {SampleRefusal::kTooLarge, {}};
  if (!PlainFolderName(reference)) return {SampleRefusal::kNoApplication, {}};
  // The folder is made with the first sample; a code's is made with the code.
  if (!MakeSamplesFolder(place, reference)) return {SampleRefusal::kNoApplication, {}};
  const int folder = open(SamplesPath(place, reference).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (folder < 0) return {SampleRefusal::kNoApplication, {}};
  // Checked before the body is taken, and again, under the folder's lock,
  // before the file gets its name: two uploads at once cannot both take
  // the last room.
  flock(folder, LOCK_EX);
  SampleRefusal refusal = RoomFor(folder, limits, length);
  flock(folder, LOCK_UN);
  if (refusal != SampleRefusal::kNone) {
    close(folder);
    return {refusal, {}};
  }
  Unplaced file = OpenUnplaced(folder);
  if (file.fd < 0) {
    close(folder);
    return {SampleRefusal::kCannotWrite, {}};
  }
  const mode_t mode = place.group ? 0640 : 0600;
  bool written = (!place.group || fchown(file.fd, static_cast<uid_t>(-1), *place.group) == 0) && fchmod(file.fd, mode) == 0;
  uint64_t received = 0;
  std::string chunk;
  while (written) {
    const BodyRead read = body(chunk);
    if (read != BodyRead::kChunk) {
      if (read != BodyRead::kEnd) refusal = SampleRefusal::kIncomplete;
      break;
    }
    received += chunk.size();
    written = received <= length && WriteWhole(file.fd, chunk, ::write) == 0;
  }
  if (refusal == SampleRefusal::kNone && (!written || fsync(file.fd) != 0)) refusal = SampleRefusal::kCannotWrite;
  if (refusal == SampleRefusal::kNone && received != length) refusal = SampleRefusal::kIncomplete;
  SampleOutcome outcome{refusal, {}};
  if (refusal == SampleRefusal::kNone) {
    flock(folder, LOCK_EX);
    outcome.refusal = RoomFor(folder, limits, length);
    if (outcome.refusal == SampleRefusal::kNone) {
      outcome.storedName = Place(folder, file, SafeSampleName(uploaded));
      if (outcome.storedName.empty()) outcome.refusal = SampleRefusal::kCannotWrite;
    }
    flock(folder, LOCK_UN);
  }
  Discard(folder, file);
  close(folder);
  return outcome;
}
