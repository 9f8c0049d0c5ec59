// The terminal's key decoder, fed bytes as a terminal sends them: in pieces,
// with gaps between them, the timeouts running out as the platform lets them.
//
// The input: byte 0 sets the decoder up as the platform would (bit 0: a code
// page 437 terminal; bit 1: Backspace sends 8; bits 2-3: cursor position
// reports asked for; bits 4-5: the Esc wait; bits 6-7: bytes typed before
// raw mode). The low three bits of byte 1 count the plan bytes after it;
// each cuts the next piece (low four bits: 1-16 bytes) after a gap (high
// four bits: an index into kGaps), and the plan repeats. With no plan the
// bytes come in one piece. The rest of the input is the terminal's bytes,
// sent as many times over as bits 3-4 of byte 1 say (kRepeats), so that a
// paste can grow past its cap.
//
// Beyond "no crash": every key is in the key table's form; a paste types
// only characters; the terminal's answers are whole; whatever waits has a
// deadline ahead of it and is given up by then; and short input gives the
// same keys, answers and bell when its bytes come one at a time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "terminal/input/key_decoder.h"

namespace {

constexpr int64_t kGaps[16] = {0,      1000,   20000,   49999,   50000,   50001,   120000,  400000,
                               999999, 1000000, 1000001, 1500000, 2000001, 5000000, 100,    50000000};
constexpr int64_t kEscapeWaits[4] = {kEscapeTimeoutMicros, 200000, 500000, 1000000};
constexpr size_t kTypedBeforeRawMode[4] = {0, 1, 4, 64};
constexpr size_t kRepeats[4] = {1, 2, 16, 80};
// Repeated bytes stop a little past the longest paste (64 KiB).
constexpr size_t kLongestInput = 72 * 1024;
// Input shorter than the shortest of the decoder's caps (a control
// sequence's 256 bytes) decodes the same however it is cut.
constexpr size_t kUncappedInput = 256;
constexpr int64_t kStart = 1000000;

bool InKeyTableForm(const std::string& key) {
  if (key.size() == 1) return key[0] != '\0';
  return key.size() == 2 && key[0] == '\0' && key[1] != '\0';
}

struct Run {
  KeyDecoder decoder;
  std::vector<std::string> keys;
  std::vector<std::string> reports;
  bool bell = false;
};

Run Start(uint8_t settings) {
  Run run;
  run.decoder.cp437Input = (settings & 1) != 0;
  run.decoder.eraseCharacter = (settings & 2) != 0 ? 8 : 127;
  run.decoder.cursorReportsWanted = (settings >> 2) & 3;
  run.decoder.escapeTimeoutMicros = kEscapeWaits[(settings >> 4) & 3];
  run.decoder.lineDisciplineBytes = kTypedBeforeRawMode[(settings >> 6) & 3];
  return run;
}

// What the platform does with the decoder's answers and bell after each read.
void TakeAnswers(Run& run) {
  for (const std::string& report : run.decoder.reports) {
    Require(report.size() >= 2 && report[0] == '\x1b', "an answer is a whole escape sequence or string", report);
    run.reports.push_back(report);
  }
  run.decoder.reports.clear();
  run.bell = run.bell || run.decoder.bellWanted;
  run.decoder.bellWanted = false;
}

void CheckKeys(const Run& run, size_t from, bool pasted) {
  for (size_t i = from; i < run.keys.size(); ++i) {
    const std::string& key = run.keys[i];
    Require(InKeyTableForm(key), "a key is one byte 1-255 or a zero and a scan code", key);
    if (pasted) Require(static_cast<uint8_t>(key[0]) >= 0x20, "a paste types only characters", key);
  }
}

void CheckWaiting(const KeyDecoder& decoder, int64_t now) {
  const int64_t deadline = KeyDecoderDeadline(decoder);
  const bool waiting = !decoder.pending.empty() || decoder.paste.active || decoder.droppingString != 0;
  Require(waiting == (deadline >= 0), "whatever waits has a deadline, and only that");
  Require(deadline < 0 || deadline > now, "a deadline lies ahead of the last byte", decoder.pending);
}

// One read, as the platform takes it: what ran out of time first, then the bytes.
void Read(Run& run, std::string_view bytes, int64_t now) {
  const size_t from = run.keys.size();
  ExpireKeyBytes(run.decoder, now, run.keys);
  CheckKeys(run, from, false);
  const size_t decoded = run.keys.size();
  // Only a single byte is sure to belong to the paste in progress: a longer
  // read may end it and type on after it.
  const bool pasted = run.decoder.paste.active && bytes.size() == 1;
  DecodeKeyBytes(run.decoder, bytes, now, run.keys);
  CheckKeys(run, decoded, pasted);
  CheckWaiting(run.decoder, now);
  TakeAnswers(run);
}

// Waits out every deadline in turn; each is given up by the time it names.
void WaitOut(Run& run) {
  for (int round = 0;; ++round) {
    const int64_t deadline = KeyDecoderDeadline(run.decoder);
    if (deadline < 0) break;
    Require(round < 3, "waiting out the deadlines ends");
    const size_t from = run.keys.size();
    ExpireKeyBytes(run.decoder, deadline, run.keys);
    CheckKeys(run, from, false);
    const int64_t next = KeyDecoderDeadline(run.decoder);
    Require(next < 0 || next > deadline, "an expired wait is given up", run.decoder.pending);
  }
  Require(run.decoder.pending.empty() && !run.decoder.paste.active && run.decoder.droppingString == 0,
          "nothing waits once every deadline has passed", run.decoder.pending);
  TakeAnswers(run);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const uint8_t settings = data[0];
  const size_t planSize = std::min<size_t>(data[1] & 7, size - 2);
  const std::string_view plan = input.substr(2, planSize);
  std::string bytes;
  for (size_t i = 0; i < kRepeats[(data[1] >> 3) & 3] && bytes.size() < kLongestInput; ++i) {
    bytes.append(input.substr(2 + planSize));
  }

  Run pieces = Start(settings);
  Run single = Start(settings);
  const bool compare = bytes.size() < kUncappedInput;
  int64_t now = kStart;
  for (size_t at = 0, step = 0; at < bytes.size(); ++step) {
    size_t length = bytes.size() - at;
    if (!plan.empty()) {
      const auto cut = static_cast<uint8_t>(plan[step % plan.size()]);
      length = std::min<size_t>(length, (cut & 15) + 1);
      now += kGaps[cut >> 4];
    }
    const std::string_view piece = std::string_view(bytes).substr(at, length);
    Read(pieces, piece, now);
    if (compare) {
      for (size_t i = 0; i < piece.size(); ++i) Read(single, piece.substr(i, 1), now);
    }
    at += length;
  }
  WaitOut(pieces);
  if (compare) {
    WaitOut(single);
    Require(pieces.keys == single.keys, "the same keys however the bytes are cut", bytes);
    Require(pieces.reports == single.reports, "the same answers however the bytes are cut", bytes);
    Require(pieces.bell == single.bell, "the same bell however the bytes are cut", bytes);
  }
  return 0;
}
