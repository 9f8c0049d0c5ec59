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
