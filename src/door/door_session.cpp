/*
 * Holds a door session's telnet state and clock. Bytes pass through telnet only when the caller
 * came by telnet. The session clock answers whether time is up or the caller has been idle too
 * long.
 */
#include "door/door_session.h"

#include <algorithm>

DoorSession StartDoorSession(bool telnet, int minutesLeft, int64_t nowMicros, const DoorLimits& limits) {
  DoorSession session;
  session.telnet = telnet;
  // Negative minutes count as 0. Widening to int64_t before the multiplication keeps large minute
  // counts from overflowing int.
  session.clock = StartSessionClock(nowMicros, static_cast<int64_t>(std::max(minutesLeft, 0)) * limits.minuteMicros,
                                    limits.idleLimitMicros);
  session.idleWarningMicros = limits.idleWarningMicros;
  return session;
}

std::string DoorOpening(DoorSession& session) {
  return session.telnet ? TelnetOpening(session.telnetState) : std::string();
}

void DoorReceive(DoorSession& session, std::string_view bytes, std::string& data, std::string& replies) {
  if (!session.telnet) {
    data.append(bytes);
    return;
  }
  TelnetReceiveBytes(session.telnetState, bytes, data, replies);
}

std::string DoorWire(const DoorSession& session, std::string_view bytes) {
  // Without telnet the bytes go out unchanged.
  if (!session.telnet) return std::string(bytes);
  std::string wire;
  wire.reserve(bytes.size() + 16);
  TelnetEncode(session.telnetState, bytes, wire);
  return wire;
}

void DoorKeyPressed(DoorSession& session, int64_t nowMicros) { SessionKeyPressed(session.clock, nowMicros); }

int64_t DoorDeadline(const DoorSession& session) { return SessionDeadline(session.clock); }

DoorEnd DoorEnded(const DoorSession& session, int64_t nowMicros) {
  // Time up is tested first, so when both conditions hold the end is reported as time up.
  if (SessionTimeUp(session.clock, nowMicros)) return DoorEnd::kTimeUp;
  if (SessionIdle(session.clock, nowMicros)) return DoorEnd::kIdle;
  return DoorEnd::kNone;
}

std::string DoorEndLine(DoorEnd end, int row, bool saved) {
  // Moves to the given row at column 1, sets bold white on black and clears the line before the
  // message. The closing reset restores the default attributes.
  std::string line = "\x1b[" + std::to_string(row) + ";1H\x1b[0;1;37;40m\x1b[K";
  // Any end other than kTimeUp is reported as idleness.
  line += end == DoorEnd::kTimeUp ? "Your time on the board is up." : "No key for too long.";
  line += saved ? " Your application was saved. Goodbye!" : " The unfinished application was not saved.";
  line += "\x1b[0m";
  return line;
}
