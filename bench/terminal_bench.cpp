// The terminal's figures: bytes written for the main screen and a menu move
// (through the real renderer, on the headless platform's virtual time), and
// the processor time the real program uses while it waits at the menu.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "e2e/pty_session.h"
#include "shell/main_loop.h"
#include "support/headless_run.h"

namespace {

constexpr int64_t kMenuMoveAtMicros = 10000000;  // long after the main screen has faded in

// Each iteration runs the main loop to its end on a fresh headless platform with no key pressed,
// and the counters come from the last iteration's traffic; its last frame is then drawn once more
// onto an unwritten terminal, which gives a full repaint's size to set beside the incremental
// bytes.
void MainScreenBytes(benchmark::State& state, const TerminalFeatures& features) {
  TerminalTraffic traffic;
  for (auto _ : state) {
    HeadlessPlatform platform;
    traffic = MeasureTraffic(platform, FreshTerminal(features), [] { Session session; RunMainLoop(session); });
  }
  TerminalScreen fresh = FreshTerminal(features);
  state.counters["start_to_menu_bytes"] = static_cast<double>(BytesBetween(traffic));
  state.counters["start_to_menu_frames"] = static_cast<double>(traffic.frames.size());
  state.counters["frames_that_wrote"] = static_cast<double>(FramesWithBytesBetween(traffic));
  state.counters["menu_screen_from_scratch_bytes"] = static_cast<double>(RenderFrame(fresh, traffic.lastFrame).size());
}
BENCHMARK_CAPTURE(MainScreenBytes, TrueColour, Plain(ColourDepth::kTrueColour));
BENCHMARK_CAPTURE(MainScreenBytes, XtermTrueColour, XtermFeatures(ColourDepth::kTrueColour));
BENCHMARK_CAPTURE(MainScreenBytes, XtermPalette, XtermFeatures(ColourDepth::kIndexed16));
BENCHMARK_CAPTURE(MainScreenBytes, Palette256, Plain(ColourDepth::kPalette256));

void MenuMoveBytes(benchmark::State& state, const TerminalFeatures& features) {
  TerminalTraffic traffic;
  for (auto _ : state) {
    HeadlessPlatform platform;
    // The key is scheduled before the loop starts, at virtual time 10,000,000 µs (10 s); the
    // counters below use only the traffic from that time on.
    platform.PressAt(kMenuMoveAtMicros, keys::kDown);
    traffic = MeasureTraffic(platform, FreshTerminal(features), [] { Session session; RunMainLoop(session); });
  }
  state.counters["menu_move_bytes"] = static_cast<double>(BytesBetween(traffic, kMenuMoveAtMicros));
  state.counters["menu_move_frames"] = static_cast<double>(FramesWithBytesBetween(traffic, kMenuMoveAtMicros));
}
BENCHMARK_CAPTURE(MenuMoveBytes, TrueColour, Plain(ColourDepth::kTrueColour));
BENCHMARK_CAPTURE(MenuMoveBytes, XtermTrueColour, XtermFeatures(ColourDepth::kTrueColour));
BENCHMARK_CAPTURE(MenuMoveBytes, XtermPalette, XtermFeatures(ColourDepth::kIndexed16));
BENCHMARK_CAPTURE(MenuMoveBytes, Palette256, Plain(ColourDepth::kPalette256));

// Processor time the process has used, in nanoseconds.
int64_t CpuNanos(pid_t pid) {
  // On Linux, the first field of schedstat is the time spent on a processor, already in
  // nanoseconds.
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  int64_t onCpu = 0;
  if (schedstat >> onCpu) return onCpu;
  // If schedstat can't be read, the fallback is fields 14 and 15 of stat, user and system time,
  // counted in clock ticks.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  int64_t ticks = 0;
  for (int i = 1; i <= 15 && (stat >> field); ++i) {
    if (i == 14 || i == 15) ticks += std::stoll(field);
  }
  // Ticks are multiplied before the division so no fraction is lost: for example, 250 ticks at 100
  // a second give 2,500,000,000 ns.
  return ticks * 1000000000 / sysconf(_SC_CLK_TCK);
}

void IdleCpuAtMenu(benchmark::State& state) {
  double percent = 0;
  for (auto _ : state) {
    PtySession session;
    // Measuring starts only after this, so the start-up and fade-in work is left out of the idle
    // figure.
    session.Pump(3000);  // start-up and the fade-in
    const int64_t cpuBefore = CpuNanos(session.Pid());
    const auto wallBefore = std::chrono::steady_clock::now();
    session.Pump(5000);
    const int64_t cpuUsed = CpuNanos(session.Pid()) - cpuBefore;
    const auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - wallBefore);
    // This is a share of one core: 50 ms of processor time over 5 s of wall time gives 1.0.
    percent = 100.0 * static_cast<double>(cpuUsed) / static_cast<double>(wall.count());
    // The program is stopped with a signal rather than a key, so no key's work falls inside the
    // measurement.
    session.Signal(SIGTERM);
    session.WaitExit();
  }
  state.counters["idle_cpu_percent_of_a_core"] = percent;
}
BENCHMARK(IdleCpuAtMenu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
