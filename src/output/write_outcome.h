// What a write of the application file comes back with: the stored
// application, or the failure that stopped it (nothing half-written stays).
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <source_location>
#include <variant>

#include "platform/stored_application.h"

// The failure code for the failure screen, and the place that found it,
// which the screen reports; and the file as it would have been, where its
// bytes were made before the write failed (no inbox path), for a front that
// can still hand the applicant a copy.
struct WriteFailure {
  int code = 0;
  std::source_location where;
  StoredApplication unstored{};
};

using WriteOutcome = std::variant<StoredApplication, WriteFailure>;

// What the writer asks the outside world: the wall clock that stamps the
// file, and the call that writes its bytes, with write(2)'s signature. Tests
// give their own, to fix the time or simulate a failing disk.
struct WriterCalls {
  std::chrono::system_clock::time_point (*clock)() = std::chrono::system_clock::now;
  ssize_t (*write)(int fd, const void* data, size_t size) = ::write;
};
