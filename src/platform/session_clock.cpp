/*
 * Keeps the session's fixed end and the time of the caller's last key; the deadline is the earlier
 * of the idle end and the fixed end.
 */
#include "platform/session_clock.h"

#include <algorithm>

SessionClock StartSessionClock(int64_t nowMicros, int64_t lengthMicros, int64_t idleLimitMicros) {
  SessionClock clock;
  // Any negative length means no limit, and it is kept as -1.
  clock.endMicros = lengthMicros < 0 ? -1 : nowMicros + lengthMicros;
  clock.idleLimitMicros = idleLimitMicros;
  clock.lastKeyMicros = nowMicros;
  return clock;
}

void SessionKeyPressed(SessionClock& clock, int64_t nowMicros) { clock.lastKeyMicros = nowMicros; }

int64_t SessionDeadline(const SessionClock& clock) {
  const int64_t idleEnd = clock.lastKeyMicros + clock.idleLimitMicros;
  return clock.endMicros < 0 ? idleEnd : std::min(idleEnd, clock.endMicros);
}

bool SessionTimeUp(const SessionClock& clock, int64_t nowMicros) {
  return clock.endMicros >= 0 && nowMicros >= clock.endMicros;
}

bool SessionIdle(const SessionClock& clock, int64_t nowMicros) {
  // Idle from the limit exactly on: with a key at 0 and a 600 s limit, the session is idle at 600
  // s.
  return nowMicros >= clock.lastKeyMicros + clock.idleLimitMicros;
}
