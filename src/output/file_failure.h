// The failure codes of the application file, from what a file operation
// reported, shared by the local writer and the inbox.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

#include "screen/failure_table.h"

// The failure code for an errno value.
int FailureCodeFor(int error);

// Writes all of bytes to fd with writeCall (write(2)'s signature), taking
// short writes and interruptions. Returns 0, or the failure code.
int WriteWhole(int fd, std::string_view bytes, ssize_t (*writeCall)(int, const void*, size_t));
