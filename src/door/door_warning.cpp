/*
 * Decides which warning the door lays over the caller's last row and when that choice can next
 * change. Both moments come from the session clock: the idle warning from the last key, the idle
 * limit and the session's lead, and the time warning from the board's end, which is skipped when
 * the end is negative. DoorWarningDue puts the idle warning first, and DoorWarningChange gives the
 * earliest of the two still ahead, so that the front can wait until then.
 */
#include "door/door_warning.h"

#include <algorithm>

#include "platform/idle_warning.h"

namespace {

// With the last key at 10 s, a 300 s limit and a 60 s lead, the idle warning is due from 250 s.
int64_t IdleWarningAt(const DoorSession& session) {
  return session.clock.lastKeyMicros + session.clock.idleLimitMicros - session.idleWarningMicros;
}

// The board's minutes may be unlimited (endMicros -1): no time warning.
bool HasTimeLimit(const DoorSession& session) { return session.clock.endMicros >= 0; }

int64_t TimeWarningAt(const DoorSession& session) { return session.clock.endMicros - kDoorTimeWarningMicros; }

}  // namespace

DoorWarning DoorWarningDue(const DoorSession& session, int64_t nowMicros) {
  if (nowMicros >= IdleWarningAt(session)) return DoorWarning::kIdle;
  if (HasTimeLimit(session) && nowMicros >= TimeWarningAt(session)) return DoorWarning::kTime;
  return DoorWarning::kNone;
}

int64_t DoorWarningChange(const DoorSession& session, int64_t nowMicros) {
  int64_t next = -1;
  const auto consider = [&](int64_t at) {
    // Only moments strictly after now count, since one already reached is in force; next stays -1
    // when neither lies ahead.
    if (at > nowMicros && (next < 0 || at < next)) next = at;
  };
  consider(IdleWarningAt(session));
  if (HasTimeLimit(session)) consider(TimeWarningAt(session));
  return next;
}

std::string_view DoorWarningText(DoorWarning warning) {
  switch (warning) {
    case DoorWarning::kTime:
      return "Two minutes or less left on the board. An unfinished application is not saved.";
    case DoorWarning::kIdle:
      return kIdleWarningText;
    case DoorWarning::kNone:
      break;
  }
  return {};
}

void OverlayDoorWarning(Frame& frame, DoorWarning warning, int row) {
  if (warning == DoorWarning::kNone) return;
  OverlayRowWarning(frame, DoorWarningText(warning), row);
}
