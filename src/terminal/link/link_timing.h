// How long the link to the terminal takes to answer, and so how long a
// lone ESC waits for the rest of a key's sequence. A key's bytes may be cut
// into two packets anywhere on the way (telnet, ssh, any link with
// jitter); the second one comes about a round trip later, or later still
// where the sender holds it back. Measured at start-up (the probe's first
// answer, and in a door the caller's first telnet answer) and then at every
// frame's fence; the shortest round trip is the link's own, longer ones
// are a busy machine or jitter, which the margin covers.
#pragma once

#include <cstdint>

// The shortest and the longest wait for the rest of a sequence.
inline constexpr int64_t kShortestEscapeWaitMicros = 50000;
inline constexpr int64_t kLongestEscapeWaitMicros = 1000000;

struct LinkTiming {
  int64_t probeSentMicros = -1;   // when the start-up questions went out
  int64_t telnetSentMicros = -1;  // when the telnet opening went out
  bool probeAnswered = false;
  bool telnetAnswered = false;
  int64_t roundTripMicros = -1;   // the shortest measured; -1 none yet
  bool network = false;           // a door's caller: always across a network
};

// The first answer to each; false when it was not the first. The
// answers below return true where the round trip is the shortest yet.
bool ProbeAnswered(LinkTiming& timing, int64_t nowMicros);
bool TelnetAnswered(LinkTiming& timing, int64_t nowMicros);
// A question's answer (a frame's fence) took this long.
bool RoundTripMeasured(LinkTiming& timing, int64_t roundTripMicros);

// Twice the round trip plus a margin, within the shortest and the longest
// wait. Across a network the margin covers a sender that holds back the
// rest of a key until its first byte is acknowledged, and an
// acknowledgement that is delayed or lost.
int64_t EscapeWaitMicros(const LinkTiming& timing);
