#include "terminal/link_timing.h"

#include <algorithm>

namespace {

// A terminal on this machine answers within a few milliseconds, on a busy
// one within some tens; an answer slower than this came across a network.
constexpr int64_t kNetworkRoundTripMicros = 20000;
// Local: scheduling jitter. Across a network: a delayed acknowledgement
// (up to 500 ms, RFC 1122) and a retransmission's shortest timeout (200 ms).
constexpr int64_t kLocalMarginMicros = 25000;
constexpr int64_t kNetworkMarginMicros = 700000;

bool Answered(int64_t sentMicros, int64_t& roundTrip, int64_t nowMicros) {
  if (sentMicros < 0 || roundTrip >= 0) return false;
  roundTrip = std::max<int64_t>(0, nowMicros - sentMicros);
  return true;
}

}  // namespace

bool ProbeAnswered(LinkTiming& timing, int64_t nowMicros) {
  return Answered(timing.probeSentMicros, timing.probeRoundTripMicros, nowMicros);
}

bool TelnetAnswered(LinkTiming& timing, int64_t nowMicros) {
  return Answered(timing.telnetSentMicros, timing.telnetRoundTripMicros, nowMicros);
}

int64_t EscapeWaitMicros(const LinkTiming& timing) {
  const int64_t roundTrip = std::max<int64_t>({0, timing.probeRoundTripMicros, timing.telnetRoundTripMicros});
  const bool network = timing.network || roundTrip >= kNetworkRoundTripMicros;
  const int64_t wait = 2 * roundTrip + (network ? kNetworkMarginMicros : kLocalMarginMicros);
  return std::clamp(wait, kShortestEscapeWaitMicros, kLongestEscapeWaitMicros);
}
