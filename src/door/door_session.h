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
#include "platform/session_clock.h"

// One of the minutes the board gives the caller.
inline constexpr int64_t kDoorMinuteMicros = 60 * 1000000LL;

using DoorEnd = CallerEnd;

struct DoorSession {
  bool telnet = false;  // the connection speaks telnet (comm type 2)
  TelnetState telnetState;
  SessionClock clock;  // the board's minutes and the idle limit
};

// The session of a caller with minutesLeft minutes from nowMicros on.
DoorSession StartDoorSession(bool telnet, int minutesLeft, int64_t nowMicros);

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

// For tests only: a shorter idle limit for the sessions started from now on.
void SetDoorIdleLimitMicros(int64_t micros);
// For tests only: a shorter minute of the board's for the sessions started
// from now on, so that a caller's time runs out in seconds.
void SetDoorMinuteMicros(int64_t micros);
