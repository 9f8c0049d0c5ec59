// How long a caller may leave the keyboard alone: a door's caller and a
// browser's applicant who type nothing for this long are let go.
#pragma once

#include <cstdint>

inline constexpr int kIdleLimitMinutes = 10;
inline constexpr int64_t kIdleLimitMicros = int64_t{kIdleLimitMinutes} * 60 * 1000000;
