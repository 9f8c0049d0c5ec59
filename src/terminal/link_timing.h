// How long the link to the terminal takes to answer, and so how long a
// lone ESC waits for the rest of a key's sequence. A key's bytes may be cut
// into two packets anywhere on the way (telnet, ssh, any link with
// jitter); the second one comes about a round trip later, or later still
// where the sender holds it back. Measured twice at start-up: the probe's
// first answer, and in a door the caller's first telnet answer.
#pragma once

#include <cstdint>

// The shortest and the longest wait for the rest of a sequence.
inline constexpr int64_t kShortestEscapeWaitMicros = 50000;
inline constexpr int64_t kLongestEscapeWaitMicros = 1000000;

struct LinkTiming {
  int64_t probeSentMicros = -1;   // when the start-up questions went out
  int64_t telnetSentMicros = -1;  // when the telnet opening went out
  int64_t probeRoundTripMicros = -1;
  int64_t telnetRoundTripMicros = -1;
  bool network = false;  // a door's caller: always across a network
};

// The first answer to each; false when it was not the first.
bool ProbeAnswered(LinkTiming& timing, int64_t nowMicros);
bool TelnetAnswered(LinkTiming& timing, int64_t nowMicros);

// Twice the longest round trip measured plus a margin, within the
// shortest and the longest wait. Across a network the margin covers a
// sender that holds back the rest of a key until its first byte is
// acknowledged, and an acknowledgement that is delayed or lost.
int64_t EscapeWaitMicros(const LinkTiming& timing);
