// The connection to the terminal: where keys come from and frames go.
// Output never blocks the program: bytes wait in a queue of our own until
// the kernel takes them, so a slow reader holds back frames, not the
// program's clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/monotonic_clock.h"
#include "terminal/link/sequence_end.h"

struct TerminalLink {
  int input = 0;
  int output = 1;
  // The descriptor written to: for a terminal or pipe an open of its own
  // with O_NONBLOCK (the shell's shares no flag with it); for a socket the
  // socket itself, written with MSG_DONTWAIT.
  int writer = -1;
  bool socket = false;
  bool blocking = false;  // no non-blocking descriptor could be had
  std::string queued;     // taken by the program, not yet by the kernel
  bool gone = false;      // a write failed: nobody is reading any more
  SequenceState written = SequenceState::kGround;  // where the bytes taken so far left the terminal's parser
};

// Sets up the link on the two descriptors.
void OpenTerminalLink(TerminalLink& link, int input, int output);

// Adds bytes to the queue and writes what the kernel takes now.
void QueueOutput(TerminalLink& link, std::string_view bytes);
// Writes what the kernel takes now, without waiting.
void FlushOutput(TerminalLink& link);
bool OutputPending(const TerminalLink& link);

// Waits until the queue is written, the deadline has passed, no byte could
// be written for stallMicros, or interrupted() says so when wakeFd wakes
// the wait. True when everything went out.
bool DrainOutput(TerminalLink& link, int64_t deadlineMicros, int64_t stallMicros, int wakeFd,
                 bool (*interrupted)());
