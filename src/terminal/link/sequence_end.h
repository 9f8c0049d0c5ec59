// Where an escape sequence ends. The way out may drop bytes the terminal
// has not taken yet; where a frame is cut inside a sequence, the rest of
// that one sequence goes out first, so the bytes after it are read as
// themselves without a CAN, which a code page 437 terminal shows as a glyph.
#pragma once

#include <cstdint>
#include <string_view>

enum class SequenceState : uint8_t { kGround, kEscape, kControl, kString, kStringEscape };

// Follows bytes as a VT terminal's parser does: ESC, CSI up to its final
// byte, OSC and DCS strings up to BEL or ST.
void FollowSequence(SequenceState& state, std::string_view bytes);

// How many of the next bytes finish the sequence open in state; 0 where
// none is open, or where the bytes do not finish it.
size_t SequenceRestLength(SequenceState state, std::string_view next);
