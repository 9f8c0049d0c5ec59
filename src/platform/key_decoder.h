// Turns the bytes a terminal sends for key presses into the PC key table's
// results: one byte for a character key, a zero byte and the scan code for
// an extended key. Pure: bytes and times go in, keys come out, so every
// terminal's forms can be checked as a table of byte streams.
//
// Understood: xterm's CSI and SS3 forms (normal and application cursor mode,
// with modifiers such as ESC[1;5A), rxvt's forms (ESC[7~, ESC[11~, ESC[a,
// ESC Oa, the ^ $ @ suffixes), the Linux console's ESC[[A F-keys, tmux and
// screen (ESC[1~ / ESC[4~), the keypad in application mode, UTF-8 text and
// bracketed paste. Anything else that starts with ESC is swallowed whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How long a lone ESC waits for the rest of a sequence before it counts as
// the Esc key. Counted from the last byte that came, so a sequence arriving
// in pieces keeps waiting.
inline constexpr int64_t kEscapeTimeoutMicros = 50000;

struct KeyDecoder {
  uint8_t eraseCharacter = 127;  // the byte the terminal sends for Backspace
  std::string pending;           // a sequence or character still arriving
  int64_t lastByteMicros = 0;    // when the last pending byte came
  bool pasting = false;          // inside a bracketed paste
};

// Decodes bytes read at nowMicros and appends the complete keys.
void DecodeKeyBytes(KeyDecoder& decoder, std::string_view bytes, int64_t nowMicros,
                    std::vector<std::string>& keys);

// When what is pending stops waiting for more bytes; -1 when nothing waits.
int64_t KeyDecoderDeadline(const KeyDecoder& decoder);

// Once the deadline has passed: a lone ESC becomes the Esc key, anything
// else that was cut off is dropped.
void ExpireKeyBytes(KeyDecoder& decoder, int64_t nowMicros, std::vector<std::string>& keys);
