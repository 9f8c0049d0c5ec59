// One whole fade of the main screen (64 steps) through the real terminal
// renderer on the headless platform: the bytes it writes, the processor time
// it takes and its length in frames, beside a naive renderer that repaints
// the whole screen at every frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_support.h"
#include "screen/art_images.h"
#include "screen/palette_fader.h"
#include "screen/text_console.h"
#include "support/headless_run.h"

namespace {

enum class Repaint { kChangedCells, kWholeScreen };

struct FadeFigures {
  int64_t fadeOutBytes = 0;
  int64_t fadeInBytes = 0;
  int64_t frames = 0;            // presented during the fade-out
  int64_t framesThatWrote = 0;
  int64_t virtualMicros = 0;     // from the fade's start to its last frame
};

// The main screen fully shown, then faded out and back in. Only the fade-out
// is timed; every frame is rendered for a terminal of the given kind.
void MainScreenFade(benchmark::State& state, const TerminalFeatures& features, Repaint repaint) {
  FadeFigures figures;
  for (auto _ : state) {
    state.PauseTiming();
    HeadlessPlatform platform;
    TerminalScreen screen = FreshTerminal(features);
    std::vector<PresentedBytes> frames;
    platform.onPresent = [&](const Frame& frame) {
      if (repaint == Repaint::kWholeScreen) ForgetTerminalScreen(screen);
      frames.push_back({platform.nowMicros, static_cast<int64_t>(RenderFrame(screen, frame).size())});
    };
    int64_t fadeStart = 0;
    RunHeadless(platform, [&] {
      SetColor(15, 0);
      ClearScreen();
      PaintMainImage();
      Locate(std::nullopt, std::nullopt, 0);
      PresentFrame();
      frames.clear();
      fadeStart = platform.nowMicros;
      state.ResumeTiming();
      FadeOut();
      state.PauseTiming();
      figures.frames = static_cast<int64_t>(frames.size());
      FadeIn();
    });
    figures.fadeOutBytes = figures.fadeInBytes = figures.framesThatWrote = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      const bool fadingOut = static_cast<int64_t>(i) < figures.frames;
      (fadingOut ? figures.fadeOutBytes : figures.fadeInBytes) += frames[i].bytes;
      if (fadingOut && frames[i].bytes > 0) ++figures.framesThatWrote;
    }
    figures.virtualMicros = frames[figures.frames - 1].atMicros - fadeStart;
    state.ResumeTiming();
  }
  state.counters["fade_out_bytes"] = static_cast<double>(figures.fadeOutBytes);
  state.counters["fade_in_bytes"] = static_cast<double>(figures.fadeInBytes);
  state.counters["fade_frames"] = static_cast<double>(figures.frames);
  state.counters["frames_that_wrote"] = static_cast<double>(figures.framesThatWrote);
  state.counters["fade_virtual_ms"] = static_cast<double>(figures.virtualMicros) / 1000.0;
}

BENCHMARK_CAPTURE(MainScreenFade, TrueColour, Plain(ColourDepth::kTrueColour), Repaint::kChangedCells);
BENCHMARK_CAPTURE(MainScreenFade, XtermTrueColour, XtermFeatures(ColourDepth::kTrueColour), Repaint::kChangedCells);
BENCHMARK_CAPTURE(MainScreenFade, XtermPalette, XtermFeatures(ColourDepth::kIndexed16), Repaint::kChangedCells);
BENCHMARK_CAPTURE(MainScreenFade, TrueColourNaive, Plain(ColourDepth::kTrueColour), Repaint::kWholeScreen);
BENCHMARK_CAPTURE(MainScreenFade, Palette256, Plain(ColourDepth::kPalette256), Repaint::kChangedCells);
BENCHMARK_CAPTURE(MainScreenFade, Palette256Naive, Plain(ColourDepth::kPalette256), Repaint::kWholeScreen);

}  // namespace
