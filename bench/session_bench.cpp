// A whole scripted session through the terminal output path: start-up, the
// information screen and back, a board application typed in and paged
// through, both closing pages and the sign-off. The bytes each kind of
// terminal is sent, with the frames as the terminal platform sends them.
#include <benchmark/benchmark.h>
#include "bench_support.h"

namespace {

void WholeSessionBytes(benchmark::State& state, const TerminalFeatures& features) {
  TerminalTraffic traffic;
  for (auto _ : state) traffic = MeasureWholeSession(FreshTerminal(features));
  state.counters["session_bytes"] = static_cast<double>(BytesBetween(traffic));
  state.counters["frames_sent"] = static_cast<double>(FramesWithBytesBetween(traffic));
}
BENCHMARK_CAPTURE(WholeSessionBytes, TrueColour, Plain(ColourDepth::kTrueColour))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeSessionBytes, XtermTrueColour, XtermFeatures(ColourDepth::kTrueColour))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeSessionBytes, XtermPalette, XtermFeatures(ColourDepth::kIndexed16))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeSessionBytes, Palette256, Plain(ColourDepth::kPalette256))->Unit(benchmark::kMillisecond);

}  // namespace
