// A whole scripted session through the terminal output path: start-up, the
// information screen and back, a board application typed in and paged
// through, both closing pages and the sign-off. The bytes each kind of
// terminal is sent, with the frames as the terminal platform sends them.
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include "terminal/link/terminal_way_out.h"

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

// The palette path in the top of the 256-colour table's grey ramp: the same
// frames, with SGR 38;5 and 48;5 and the entries 240-255 set.
TerminalFeatures XtermGreyRamp() {
  TerminalFeatures features = XtermFeatures(ColourDepth::kIndexed16);
  features.paletteBase = kGreyRampTop;
  return features;
}
BENCHMARK_CAPTURE(WholeSessionBytes, XtermGreyRamp, XtermGreyRamp())->Unit(benchmark::kMillisecond);

// The way out on the palette path, after the whole session: the sign-off
// drawn again in direct colour (24-bit, or the 256-colour table) so that it
// keeps its colours, and the bytes that give xterm back its 16 answered
// palette entries and the rest of its modes.
void WayOutBytes(benchmark::State& state) {
  const TerminalFeatures features = XtermFeatures(ColourDepth::kIndexed16);
  TerminalTraffic traffic;
  for (auto _ : state) traffic = MeasureWholeSession(FreshTerminal(features));
  Frame last = traffic.lastFrame;
  last.cursorVisible = true;
  TerminalScreen screen = FreshTerminal(features);
  RenderFrame(screen, last);
  UserPalette xterms;
  for (std::string& entry : xterms.entries) entry = "rgb:cdcd/0000/0000";
  const double session = static_cast<double>(BytesBetween(traffic));
  const double redraw = static_cast<double>(DirectColourRedraw(screen, last, true).size());
  state.counters["direct_colour_redraw_bytes"] = redraw;
  state.counters["redraw_256_bytes"] = static_cast<double>(DirectColourRedraw(screen, last, false).size());
  state.counters["give_back_bytes"] = static_cast<double>(GiveBackBytes(features, xterms).size());
  state.counters["session_with_way_out_bytes"] = session + redraw;
}
BENCHMARK(WayOutBytes)->Unit(benchmark::kMillisecond);

}  // namespace
