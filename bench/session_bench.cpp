// A whole scripted session through the terminal output path: start-up, the
// information screen and back, a board application typed in and paged
// through, both closing pages and the sign-off. The bytes each kind of
// terminal is sent, with the frames as the terminal platform sends them.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "bench_support.h"
#include "shell/main_loop.h"
#include "support/headless_run.h"

namespace {

constexpr int64_t kSecond = 1000000;

void ScriptSession(HeadlessPlatform& platform) {
  int64_t at = 3 * kSecond;
  const auto press = [&](const std::string& key, int64_t after = 3 * kSecond) {
    platform.PressAt(at, key);
    at += after;
  };
  press(keys::kDown);
  press(keys::kDown);
  press(keys::kEnter);  // the information screen
  press(keys::kEnter);  // back to the menu
  press(keys::kDown);
  press(keys::kEnter);  // the board application
  for (const char* key : {"Z", "e", "d", " ", "N", "a", "s", "i", "\r", "T", "B", "\r"}) press(key, kSecond / 5);
  for (int page = 0; page < 4; ++page) press(keys::kPgDn);
  press(keys::kEnter, 10 * kSecond);  // the first closing page, once typed out
  press(keys::kEnter, 10 * kSecond);  // the second
}

void WholeSessionBytes(benchmark::State& state, const TerminalFeatures& features) {
  // The application file goes into the current directory: a scratch one.
  const std::filesystem::path home = std::filesystem::current_path();
  std::string scratch = (std::filesystem::temp_directory_path() / "kvr-app-bench-XXXXXX").string();
  if (mkdtemp(scratch.data()) == nullptr) {
    state.SkipWithError("no scratch directory");
    return;
  }
  std::filesystem::current_path(scratch);
  TerminalTraffic traffic;
  for (auto _ : state) {
    HeadlessPlatform platform;
    ScriptSession(platform);
    traffic = MeasureTraffic(platform, FreshTerminal(features), [] { RunMainLoop(); });
  }
  std::filesystem::current_path(home);
  std::filesystem::remove_all(scratch);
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
