// The closing screens' figures: terminal bytes for the typewriter's first
// page, where every character is printed three times, in all and per
// typed character.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "shell/closing_screens.h"
#include "screen/text_console.h"
#include "support/headless_run.h"

namespace {

// Characters the board's first page types: its nine lines with the stem "ab".
constexpr int kBoardFirstPageCharacters = 48 + 77 + 30 + 0 + 40 + 72 + 55 + 0 + 14;

void BoardFirstPageBytes(benchmark::State& state, const TerminalFeatures& features) {
  TerminalTraffic traffic;
  for (auto _ : state) {
    HeadlessPlatform platform;
    // The first frame draws the whole screen on the fresh terminal; the
    // typing is what follows it.
    traffic = MeasureTraffic(platform, FreshTerminal(features), [] {
      PresentFrame();
      ShowBoardClosing({"ab", GroupDetails{}, ""});
    });
  }
  const int64_t bytes = BytesBetween(traffic) - traffic.frames.front().bytes;
  state.counters["first_page_bytes"] = static_cast<double>(bytes);
  state.counters["frames_that_wrote"] = static_cast<double>(FramesWithBytesBetween(traffic) - 1);
  state.counters["bytes_per_typed_character"] = static_cast<double>(bytes) / kBoardFirstPageCharacters;
}
BENCHMARK_CAPTURE(BoardFirstPageBytes, TrueColour, Plain(ColourDepth::kTrueColour));
BENCHMARK_CAPTURE(BoardFirstPageBytes, XtermTrueColour, XtermFeatures(ColourDepth::kTrueColour));
BENCHMARK_CAPTURE(BoardFirstPageBytes, XtermPalette, XtermFeatures(ColourDepth::kIndexed16));
BENCHMARK_CAPTURE(BoardFirstPageBytes, Palette256, Plain(ColourDepth::kPalette256));

}  // namespace
