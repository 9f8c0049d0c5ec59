#include "terminal/link/link_timing.h"

#include <algorithm>

namespace {

// A terminal on this machine answers within a few milliseconds, on a busy
// one within some tens; a link whose every answer is slower than this
// crosses a network.
constexpr int64_t kNetworkRoundTripMicros = 20000;
// Local: scheduling jitter. Across a network: a delayed acknowledgement
// (up to 500 ms, RFC 1122) and a retransmission's shortest timeout (200 ms).
constexpr int64_t kLocalMarginMicros = 25000;
constexpr int64_t kNetworkMarginMicros = 700000;

bool FirstAnswer(int64_t sentMicros, bool& answered, LinkTiming& timing, int64_t nowMicros) {
  if (sentMicros < 0 || answered) return false;
  answered = true;
  return RoundTripMeasured(timing, nowMicros - sentMicros);
}

}  // namespace

bool ProbeAnswered(LinkTiming& timing, int64_t nowMicros) {
  return FirstAnswer(timing.probeSentMicros, timing.probeAnswered, timing, nowMicros);
}

bool TelnetAnswered(LinkTiming& timing, int64_t nowMicros) {
  return FirstAnswer(timing.telnetSentMicros, timing.telnetAnswered, timing, nowMicros);
}

bool RoundTripMeasured(LinkTiming& timing, int64_t roundTripMicros) {
  roundTripMicros = std::max<int64_t>(0, roundTripMicros);
  if (timing.roundTripMicros >= 0 && timing.roundTripMicros <= roundTripMicros) return false;
  timing.roundTripMicros = roundTripMicros;
  return true;
}

int64_t EscapeWaitMicros(const LinkTiming& timing) {
  const int64_t roundTrip = std::max<int64_t>(0, timing.roundTripMicros);
  const bool network = timing.network || roundTrip >= kNetworkRoundTripMicros;
  const int64_t wait = 2 * roundTrip + (network ? kNetworkMarginMicros : kLocalMarginMicros);
  return std::clamp(wait, kShortestEscapeWaitMicros, kLongestEscapeWaitMicros);
}
