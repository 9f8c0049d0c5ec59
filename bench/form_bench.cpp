// The form's figures: bytes written to the terminal for one typed character
// with its fade, one move to the next field, and one page slide, each beside
// what redrawing the whole screen for every one of its frames would write.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "shell/main_loop.h"
#include "support/headless_run.h"

namespace {

constexpr int64_t kSecond = 1000000;
// Each key long after the one before has been dealt with.
constexpr int64_t kTypeAt = 20 * kSecond;
constexpr int64_t kEnterAt = 30 * kSecond;
constexpr int64_t kPgDnAt = 40 * kSecond;
constexpr int kTypedCharacters = 14;

struct Window {
  const char* name;
  int64_t from;
  int64_t to;
};

constexpr Window kWindows[] = {
    {"typed_character", kTypeAt, kEnterAt},
    {"field_move", kEnterAt, kPgDnAt},
    {"page_slide", kPgDnAt, std::numeric_limits<int64_t>::max()},
};

// The board application from the main menu: letters into the handle (the
// figures per letter), Enter
// to the next field, PgDn to the next page.
void FormBytes(benchmark::State& state, const TerminalFeatures& features) {
  TerminalTraffic traffic;
  std::vector<Frame> frames;
  for (auto _ : state) {
    HeadlessPlatform platform;
    platform.recordFrames = true;
    platform.PressAt(10 * kSecond, keys::kDown);
    platform.PressAt(11 * kSecond, keys::kEnter);
    // Letters typed at every phase of the display's refresh.
    for (int i = 0; i < kTypedCharacters; ++i) platform.PressAt(kTypeAt + i * (kSecond / 2 + 1021), "K");
    platform.PressAt(kEnterAt, keys::kEnter);
    platform.PressAt(kPgDnAt, keys::kPgDn);
    traffic = MeasureTraffic(platform, FreshTerminal(features), [] { Session session; RunMainLoop(session); });
    frames = std::move(platform.frames);
  }
  for (const Window& window : kWindows) {
    // The same frames, each drawn on a terminal that shows nothing yet.
    int64_t fullRepaint = 0;
    for (size_t i = 0; i < traffic.frames.size(); ++i) {
      if (traffic.frames[i].atMicros < window.from || traffic.frames[i].atMicros >= window.to) continue;
      TerminalScreen fresh = FreshTerminal(features);
      fullRepaint += static_cast<int64_t>(RenderFrame(fresh, frames[i]).size());
    }
    const std::string name = window.name;
    const double per = window.from == kTypeAt ? kTypedCharacters : 1;
    state.counters[name + "_bytes"] = static_cast<double>(BytesBetween(traffic, window.from, window.to)) / per;
    state.counters[name + "_frames"] = static_cast<double>(FramesWithBytesBetween(traffic, window.from, window.to)) / per;
    state.counters[name + "_full_repaint_bytes"] = static_cast<double>(fullRepaint) / per;
  }
}
BENCHMARK_CAPTURE(FormBytes, TrueColour, Plain(ColourDepth::kTrueColour))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FormBytes, XtermTrueColour, XtermFeatures(ColourDepth::kTrueColour))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FormBytes, XtermPalette, XtermFeatures(ColourDepth::kIndexed16))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FormBytes, Palette256, Plain(ColourDepth::kPalette256))->Unit(benchmark::kMillisecond);

}  // namespace
