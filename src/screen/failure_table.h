// The failure codes: the failure report's message for each, and for the
// application file's failures what causes them, as --help lists them among
// the exit statuses. A failure's code is the program's exit status.
#pragma once

#include <string_view>

inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kDeviceFault = 25;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;

struct FailureEntry {
  int code;
  std::string_view message;    // the failure report's first words
  std::string_view fileCause;  // what makes writing the file fail so; empty: writing never does
  std::string_view reason;     // the session log's word for it
};

inline constexpr FailureEntry kFailureTable[] = {
    {kIllegalFunctionCall, "Illegal function call", "", "illegal-function-call"},
    {kDeviceFault, "Device fault", "", "device-fault"},
    {kDeviceIoError, "Device I/O error", "another failure while writing the file", "io-error"},
    {kDiskFull, "Disk full", "no space left, a quota or a file size limit", "disk-full"},
    {kBadFileName, "Bad file name", "a character in the abbreviation that names may not hold", "bad-file-name"},
    {kTooManyFiles, "Too many files", "too many open files", "too-many-files"},
    {kDeviceUnavailable, "Device unavailable", "the output directory is gone", "device-unavailable"},
    {kPermissionDenied, "Permission denied", "no right to write into the output directory", "permission-denied"},
    {kDiskNotReady, "Disk not ready", "", "disk-not-ready"},
    {kDiskMediaError, "Disk-media error", "", "disk-media-error"},
    {kPathFileAccessError, "Path/File access error", "a directory or a read-only file has the name",
     "path-file-access-error"},
    {kPathNotFound, "Path not found", "", "path-not-found"},
};

// The session log's word for a code's failure.
constexpr std::string_view FailureReason(int code) {
  for (const FailureEntry& entry : kFailureTable) {
    if (entry.code == code) return entry.reason;
  }
  return "unprintable-error";
}

// The failure report's message for a code; a code not in the table has
// one of its own.
constexpr std::string_view FailureMessage(int code) {
  for (const FailureEntry& entry : kFailureTable) {
    if (entry.code == code) return entry.message;
  }
  return "Unprintable error";
}
