// The limits of a session with someone at the far end: the time it may
// last, and how long its caller may leave the keyboard alone. Pure: times
// go in, decisions come out.
#pragma once

#include <cstdint>

#include "platform/session_limits.h"

struct SessionClock {
  int64_t endMicros = -1;  // when the session's time runs out; -1 never
  int64_t idleLimitMicros = kIdleLimitMicros;
  int64_t lastKeyMicros = 0;
};

// A session from nowMicros on that lasts lengthMicros (-1: no limit).
SessionClock StartSessionClock(int64_t nowMicros, int64_t lengthMicros, int64_t idleLimitMicros);

// A key came from the caller.
void SessionKeyPressed(SessionClock& clock, int64_t nowMicros);
// When the session ends if nothing changes.
int64_t SessionDeadline(const SessionClock& clock);
bool SessionTimeUp(const SessionClock& clock, int64_t nowMicros);
bool SessionIdle(const SessionClock& clock, int64_t nowMicros);
