#include "board/review_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

// A file being written is built under a hidden name and renamed whole.
constexpr std::string_view kBeingWritten = ".tmp-";

// The folder's descriptor, opened step by step without following a link.
int OpenFolder(const std::string& inbox, std::string_view reference, std::string_view sub) {
  const int top = open(inbox.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) return -1;
  int folder = openat(top, std::string(reference).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  close(top);
  if (folder < 0 || sub.empty()) return folder;
  const int inner = openat(folder, std::string(sub).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  close(folder);
  return inner;
}

}  // namespace

std::vector<FolderFile> FolderFiles(const std::string& inbox, std::string_view reference, std::string_view sub) {
  std::vector<FolderFile> files;
  const int fd = OpenFolder(inbox, reference, sub);
  if (fd < 0) return files;
  DIR* directory = fdopendir(fd);
  if (directory == nullptr) {
    close(fd);
    return files;
  }
  while (const dirent* entry = readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || name.starts_with(kBeingWritten)) continue;
    struct stat status{};
    if (fstatat(dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) continue;
    files.push_back({std::string(name), static_cast<long long>(status.st_size)});
  }
  closedir(directory);
  std::sort(files.begin(), files.end(), [](const FolderFile& a, const FolderFile& b) { return a.name < b.name; });
  return files;
}

std::optional<std::string> FolderFileBytes(const std::string& inbox, std::string_view reference, std::string_view sub,
                                           std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos ||
      name == "." || name == "..") {
    return std::nullopt;
  }
  const int folder = OpenFolder(inbox, reference, sub);
  if (folder < 0) return std::nullopt;
  const int fd = openat(folder, std::string(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  close(folder);
  if (fd < 0) return std::nullopt;
  struct stat status{};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kMaxServedFile) {
    close(fd);
    return std::nullopt;
  }
  std::string bytes;
  bytes.resize(static_cast<size_t>(status.st_size));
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
