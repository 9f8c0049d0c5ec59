// The door's warnings on the caller's last row, as door kits give them:
// when the board's minutes are nearly up, and when the caller has typed
// nothing for nearly the idle limit. They are the door front's own overlay
// on the frames it sends; the program's screen is never changed by them.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/door_session.h"
#include "platform/platform.h"

// How long before the end each warning shows.
inline constexpr int64_t kDoorTimeWarningMicros = 2 * 60 * 1000000LL;
inline constexpr int64_t kDoorIdleWarningMicros = 60 * 1000000LL;

enum class DoorWarning { kNone, kTime, kIdle };

// The warning due now: the idle one while it is due (a key clears it), else
// the time one, which stays until the minutes run out.
DoorWarning DoorWarningDue(const DoorSession& session, int64_t nowMicros);
// When the warning due may next change without a key; -1 never.
int64_t DoorWarningChange(const DoorSession& session, int64_t nowMicros);

std::string_view DoorWarningText(DoorWarning warning);

// Lays the warning over the given row (1-25) of a frame: bright white on
// black, the rest of the row blank. kNone leaves the frame as it is.
void OverlayDoorWarning(Frame& frame, DoorWarning warning, int row);

// For tests only: a shorter lead for the idle warning of sessions started
// from now on.
void SetDoorIdleWarningMicros(int64_t micros);
int64_t DoorIdleWarningMicros();
