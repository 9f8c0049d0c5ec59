// A BBS caller's session as the door sees it: the connection's telnet state
// and the door's clock (the minutes the board gives the caller, and how long
// a caller may leave the keyboard alone). Pure: bytes and times go in,
// bytes and decisions come out; the terminal platform does the I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/telnet.h"
#include "platform/caller_link.h"
#include "platform/idle_warning.h"
#include "platform/session_clock.h"

using DoorEnd = CallerEnd;

// How long the door's times last: the board's minute, the idle limit and
// how long before it the caller is warned. The test tools shorten them, so
// that no test waits real minutes; the program itself never changes them.
struct DoorLimits {
  int64_t minuteMicros = 60 * 1000000LL;
  int64_t idleLimitMicros = kIdleLimitMicros;
  int64_t idleWarningMicros = kIdleWarningMicros;
};

struct DoorSession {
  bool telnet = false;  // the connection speaks telnet (comm type 2)
  TelnetState telnetState;
  SessionClock clock;  // the board's minutes and the idle limit
  int64_t idleWarningMicros = DoorLimits{}.idleWarningMicros;
};

// The session of a caller with minutesLeft minutes from nowMicros on.
DoorSession StartDoorSession(bool telnet, int minutesLeft, int64_t nowMicros, const DoorLimits& limits = {});

// The telnet opening (empty where the connection is not telnet).
std::string DoorOpening(DoorSession& session);
// Bytes from the caller: the data for the key decoder, and what must go
// back at once (answers to telnet negotiation) as it goes on the wire.
void DoorReceive(DoorSession& session, std::string_view bytes, std::string& data, std::string& replies);
// Bytes for the caller as they go on the wire.
std::string DoorWire(const DoorSession& session, std::string_view bytes);

// A key came from the caller.
void DoorKeyPressed(DoorSession& session, int64_t nowMicros);
// When the session ends if nothing changes.
int64_t DoorDeadline(const DoorSession& session);
DoorEnd DoorEnded(const DoorSession& session, int64_t nowMicros);
// The line that tells the caller why the session ends, and whether their
// application was saved before, drawn on the given row in the plain ANSI
// every caller's terminal reads.
std::string DoorEndLine(DoorEnd end, int row, bool saved);
