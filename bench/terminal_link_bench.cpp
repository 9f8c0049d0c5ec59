// The real program's traffic both ways for one scripted session (start-up,
// the information screen and back with a key typed during the fades, a
// menu move, the sign-off) on three kinds of terminal: one that answers no
// palette query (24-bit colour), one of 16 colours that answers for its
// first 16 entries (the palette path), and one with the 256-colour table
// (the fades in the top of its grey ramp); read at full speed, and across
// a slow link: read at 125,000 bytes a second, its answers 310 ms late. Downstream, the bytes the program wrote;
// upstream, the bytes the terminal sent (keys and answers); and the status
// reports the frames asked. KVR_BENCH_PROGRAM names another build of the
// program to compare with.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "e2e/pty_session.h"

namespace {

enum class Kind { kNoPalette, kSixteen, kGreyRamp };

size_t Count(const std::string& text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

void LinkBytes(benchmark::State& state, Kind kind, bool slow) {
  size_t downstream = 0, upstream = 0, reports = 0;
  for (auto _ : state) {
    PtyOptions options;
    options.answersPaletteQueries = kind != Kind::kNoPalette;
    options.answersOnlyThe16 = kind == Kind::kSixteen;
    options.readBytesPerSecond = slow ? 125000 : 0;
    options.answerDelayMs = slow ? 310 : 0;
    if (const char* program = std::getenv("KVR_BENCH_PROGRAM")) options.program = program;
    PtySession session(options);
    session.WaitForText("esc to quit", 60000);
    session.Settle(800, 60000);
    session.Send("\x1b[B\x1b[B\r");
    session.Pump(300);
    session.Settle(800, 60000);
    session.Send("\r");
    session.Pump(400);
    session.Send("\x1b[B");  // typed while the screens change
    session.Settle(800, 60000);
    session.Send("\x1b[B");
    session.Settle(800, 60000);
    session.Send("\x1b");
    session.WaitExit(60000);
    downstream = session.Output().size();
    upstream = session.BytesSent();
    reports = Count(session.Output(), "\x1b[5n");
  }
  state.counters["downstream_bytes"] = static_cast<double>(downstream);
  state.counters["upstream_bytes"] = static_cast<double>(upstream);
  state.counters["status_reports_asked"] = static_cast<double>(reports);
}
BENCHMARK_CAPTURE(LinkBytes, NoPaletteFast, Kind::kNoPalette, false)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(LinkBytes, SixteenFast, Kind::kSixteen, false)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(LinkBytes, GreyRampFast, Kind::kGreyRamp, false)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(LinkBytes, NoPaletteSlow, Kind::kNoPalette, true)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(LinkBytes, SixteenSlow, Kind::kSixteen, true)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(LinkBytes, GreyRampSlow, Kind::kGreyRamp, true)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
