// The door's warnings on the caller's last row, as door kits give them:
// when the board's minutes are nearly up, and when the caller has typed
// nothing for nearly the idle limit. They are the door front's own overlay
// on the frames it sends; the program's screen is never changed by them.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/door_session.h"
#include "platform/platform.h"

// How long before the board's minutes run out the time warning shows (the
// idle warning's lead is one of the door's limits).
inline constexpr int64_t kDoorTimeWarningMicros = 2 * 60 * 1000000LL;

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
