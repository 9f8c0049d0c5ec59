// The clock every front keeps its times by.
#pragma once

#include <cstdint>

// Monotonic time in microseconds; safe in a signal handler.
int64_t MonotonicMicros();
