// How long a caller may leave the keyboard alone: a door's caller and a
// browser's applicant who type nothing for this long are let go.
#pragma once

#include <cstdint>

inline constexpr int kIdleLimitMinutes = 10;
inline constexpr int64_t kIdleLimitMicros = int64_t{kIdleLimitMinutes} * 60 * 1000000;

// How long a browser's session may last in any case. The texts that tell
// the applicant say "one hour": they stop the build if this changes.
inline constexpr int kSessionLimitMinutes = 60;
inline constexpr int64_t kSessionLimitMicros = int64_t{kSessionLimitMinutes} * 60 * 1000000;
