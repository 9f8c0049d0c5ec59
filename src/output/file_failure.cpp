/*
 * Turns an errno value into one of the application file's failure codes, and writes a byte buffer
 * through a write(2)-like call until all of it is out. Short writes are resumed from where they
 * stopped, and interrupted calls are retried.
 */
#include "output/file_failure.h"

#include <cerrno>

int FailureCodeFor(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
      return kPermissionDenied;
    case EISDIR:
      return kPathFileAccessError;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENOENT:  // the current directory is gone
    case ENOTDIR:
    case ESTALE:
      return kDeviceUnavailable;
    case ENAMETOOLONG:
    case EILSEQ:
    case EINVAL:
      return kBadFileName;
    default:
      return kDeviceIoError;
  }
}

// The view shrinks by each call's count, so a short write continues with the rest.
int WriteWhole(int fd, std::string_view bytes, ssize_t (*writeCall)(int, const void*, size_t)) {
  while (!bytes.empty()) {
    const ssize_t written = writeCall(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return FailureCodeFor(errno);
    // A call that writes nothing and reports no error would otherwise loop forever; it is taken as
    // a full disk.
    if (written == 0) return kDiskFull;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}
