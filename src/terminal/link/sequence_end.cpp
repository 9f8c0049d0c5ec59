/*
 * A byte-at-a-time state machine: Step moves one byte between ground, escape, CSI and string
 * states. FollowSequence carries the state across writes. SequenceRestLength runs a copy forward
 * and counts the bytes that bring it back to ground, without changing the caller's state.
 */
#include "terminal/link/sequence_end.h"

namespace {

SequenceState Step(SequenceState state, uint8_t byte) {
  switch (state) {
    case SequenceState::kGround:
      return byte == 0x1b ? SequenceState::kEscape : SequenceState::kGround;
    case SequenceState::kEscape:
    case SequenceState::kStringEscape:
      if (state == SequenceState::kStringEscape && byte == '\\') return SequenceState::kGround;
      if (byte == '[') return SequenceState::kControl;
      if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') return SequenceState::kString;
      if (byte == 0x1b) return SequenceState::kEscape;
      // Intermediates (ESC ( B) wait for their final byte.
      return byte >= 0x20 && byte <= 0x2f ? SequenceState::kEscape : SequenceState::kGround;
    case SequenceState::kControl:
      if (byte == 0x1b) return SequenceState::kEscape;
      // A final byte in 0x40 to 0x7e ends a CSI, so ESC [ 1 ; 5 A is back in ground at the A. An
      // ESC inside a CSI starts a new sequence.
      return byte >= 0x40 && byte <= 0x7e ? SequenceState::kGround : SequenceState::kControl;
    case SequenceState::kString:
      if (byte == 0x07) return SequenceState::kGround;
      return byte == 0x1b ? SequenceState::kStringEscape : SequenceState::kString;
  }
  return SequenceState::kGround;
}

}  // namespace

void FollowSequence(SequenceState& state, std::string_view bytes) {
  for (const char byte : bytes) state = Step(state, static_cast<uint8_t>(byte));
}

size_t SequenceRestLength(SequenceState state, std::string_view next) {
  for (size_t i = 0; i < next.size() && state != SequenceState::kGround; ++i) {
    state = Step(state, static_cast<uint8_t>(next[i]));
    if (state == SequenceState::kGround) return i + 1;
  }
  return 0;
}
