/*
 * Lists and reads the sample files kept under an application folder's samples/ directory.
 * SampleFiles walks the tree through folder descriptors opened relative to their parent without
 * following links, and returns the regular files with paths relative to samples/, sorted by name.
 * SampleBytes reopens one such path a part at a time in the same way and returns its bytes, or
 * only its first ones.
 */
#include "board/review_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

// As deep as the inbox's index counts samples, and no more in all.
constexpr int kMaxDepth = 8;
constexpr size_t kMaxSamples = 10000;

// Takes ownership of fd, which is closed here if fdopendir fails and by closedir otherwise. Each
// entry's path is prefix plus its name, so file b in folder a is recorded as "a/b".
void ListFolder(int fd, const std::string& prefix, int depth, std::vector<SampleFile>& files) {
  DIR* directory = fdopendir(fd);
  if (directory == nullptr) {
    close(fd);
    return;
  }
  while (const dirent* entry = readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || files.size() >= kMaxSamples) continue;
    struct stat status{};
    if (fstatat(dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(status.st_mode)) {
      files.push_back({prefix + std::string(name), static_cast<long long>(status.st_size)});
    } else if (S_ISDIR(status.st_mode) && depth < kMaxDepth) {
      // Subfolders open relative to this one and never through a link. The top folder is depth 0,
      // so folders down to depth 8 are listed and none deeper; a folder that fails to open is
      // skipped.
      const int inner = openat(dirfd(directory), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (inner >= 0) ListFolder(inner, prefix + std::string(name) + "/", depth + 1, files);
    }
  }
  closedir(directory);
}

}  // namespace

std::vector<SampleFile> SampleFiles(const std::string& folder) {
  std::vector<SampleFile> files;
  const int fd = open((folder + "/samples").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) ListFolder(fd, std::string(), 0, files);
  // Plain byte order puts "Z.ans" before "a.ans"; ReviewSampleFile's index refers to this order.
  std::sort(files.begin(), files.end(), [](const SampleFile& a, const SampleFile& b) { return a.name < b.name; });
  return files;
}

std::optional<std::string> SampleBytes(const std::string& folder, std::string_view name, size_t limit) {
  // Walked one name at a time, none of them a link, "." or "..".
  int fd = open((folder + "/samples").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  while (fd >= 0) {
    const size_t slash = name.find('/');
    const std::string part(name.substr(0, slash));
    if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos) {
      close(fd);
      return std::nullopt;
    }
    const bool last = slash == std::string_view::npos;
    // O_NONBLOCK keeps a FIFO from hanging the open; the fstat below then refuses anything that is
    // not a regular file.
    const int next = openat(fd, part.c_str(), last ? (O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)
                                                   : (O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    close(fd);
    fd = next;
    if (last) break;
    name.remove_prefix(slash + 1);
  }
  if (fd < 0) return std::nullopt;
  struct stat status{};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kMaxServedFile) {
    close(fd);
    return std::nullopt;
  }
  size_t size = static_cast<size_t>(status.st_size);
  // A limit of 0 reads the whole file; a limit of 16 on a 10-byte file still reads 10.
  if (limit > 0) size = std::min(size, limit);
  std::string bytes(size, '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t count = read(fd, bytes.data() + got, bytes.size() - got);
    if (count <= 0) break;
    got += static_cast<size_t>(count);
  }
  close(fd);
  bytes.resize(got);
  return bytes;
}
