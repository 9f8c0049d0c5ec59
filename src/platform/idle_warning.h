// The warning a caller who has typed nothing for nearly the idle limit
// sees on the last row, in a door as in a browser; a key clears it. It lies
// over the frame sent; the program's screen is never changed by it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

inline constexpr std::string_view kIdleWarningText =
    "No key for a while: press a key within a minute, or the call ends.";
// How long before the idle limit the warning shows.
inline constexpr int64_t kIdleWarningMicros = 60 * 1000000LL;

// Lays a warning over the given row (1-25) of a frame: bright white on
// black, the rest of the row blank.
void OverlayRowWarning(Frame& frame, std::string_view text, int row);
