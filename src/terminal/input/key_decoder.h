// Turns the bytes a terminal sends for key presses into the PC key table's
// results: one byte for a character key, a zero byte and the scan code for
// an extended key. Pure: bytes and times go in, keys come out, so every
// terminal's forms can be checked as a table of byte streams.
//
// Understood: xterm's CSI and SS3 forms (normal and application cursor mode,
// with modifiers such as ESC[1;5A), rxvt's forms (ESC[7~, ESC[11~, ESC[a,
// ESC Oa, the ^ $ @ suffixes), the Linux console's ESC[[A F-keys, tmux and
// screen (ESC[1~ / ESC[4~), the keypad in application mode, the keyboard
// protocol's CSI code ; modifiers u (Esc as ESC[27u, whole, so it needs no
// wait), UTF-8 text and bracketed paste. Anything else that starts with ESC is swallowed whole.
// A character code page 437 lacks is typed folded to the nearest it has.
//
// The terminal's answers are never keys: OSC, DCS, APC, PM and SOS strings,
// device attributes, mode and status reports, the keyboard protocol's flags
// (CSI ? flags u), and cursor position reports
// that were asked for are set aside whole in `reports`, inside a paste too;
// they neither type anything nor keep a paste waiting for its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How long a lone ESC waits for the rest of a sequence before it counts as
// the Esc key, where the link's round trip is not known. Counted from the
// last byte that came, so a sequence arriving in pieces keeps waiting.
inline constexpr int64_t kEscapeTimeoutMicros = 50000;

// How long a terminal's answer or a bracketed paste in progress waits for
// its next byte before it is given up: a slow link may leave gaps far
// longer than the Esc timeout inside one.
inline constexpr int64_t kStringTimeoutMicros = 1000000;

// A bracketed paste in progress.
struct PasteState {
  bool active = false;
  size_t bytes = 0;             // bytes taken in so far
  bool typed = false;           // a character of it has been typed
  bool lastWasBlank = false;    // the last character typed was a blank
  bool breakWaiting = false;    // a line break or tab waits to become a blank
  int64_t lastTextMicros = 0;   // when its last byte that was no answer came
};

struct KeyDecoder {
  // Set by the platform.
  uint8_t eraseCharacter = 127;  // the byte the terminal sends for Backspace
  bool cp437Input = false;       // the terminal sends code page 437 bytes, not UTF-8
  // Bytes still to come that were typed before raw mode: they passed the
  // line discipline, which turned CR into LF, so LF among them is Enter.
  size_t lineDisciplineBytes = 0;
  // Cursor position reports asked for and not yet answered; while none is,
  // ESC [ 1 ; 2 R is Shift-F3.
  int cursorReportsWanted = 0;
  // The wait for the rest of a sequence after ESC, as the link needs it.
  int64_t escapeTimeoutMicros = kEscapeTimeoutMicros;

  // A character came that code page 437 has no form of, not even folded:
  // the platform rings the terminal's bell and clears this.
  bool bellWanted = false;

  // The terminal's whole answers, bytes as received, in arrival order; the
  // platform takes them out.
  std::vector<std::string> reports;

  std::string pending;           // a sequence, answer or character still arriving
  int64_t lastByteMicros = 0;    // when the last byte came
  PasteState paste;
  char droppingString = 0;       // the introducer of an answer grown past its cap, dropped to its end
};

// Decodes bytes read at nowMicros and appends the complete keys.
void DecodeKeyBytes(KeyDecoder& decoder, std::string_view bytes, int64_t nowMicros,
                    std::vector<std::string>& keys);

// The numbers of a control sequence's parameters "a;b;c" (an empty field
// reads 0), for keys and for the terminal's answers alike.
std::vector<long> ParameterNumbers(std::string_view text);

// When what is pending or in progress stops waiting for more bytes; -1 when
// nothing waits.
int64_t KeyDecoderDeadline(const KeyDecoder& decoder);

// Once the deadline has passed: a lone ESC becomes the Esc key, a paste ends
// with what came of it, anything else that was cut off is dropped.
void ExpireKeyBytes(KeyDecoder& decoder, int64_t nowMicros, std::vector<std::string>& keys);
