// The terminal's figures: bytes written for the main screen and a menu move
// (through the real renderer, on the headless platform's virtual time), and
// the processor time the real program uses while it waits at the menu.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "shell/main_loop.h"
#include "support/headless_run.h"

namespace {

constexpr int64_t kMenuMoveAtMicros = 10000000;  // long after the main screen has faded in

void MainScreenBytes(benchmark::State& state, ColourDepth depth) {
  TerminalTraffic traffic;
  for (auto _ : state) {
    HeadlessPlatform platform;
    traffic = MeasureTraffic(platform, FreshTerminal(depth), [] { RunMainLoop(); });
  }
  TerminalScreen fresh = FreshTerminal(depth);
  state.counters["start_to_menu_bytes"] = static_cast<double>(BytesBetween(traffic));
  state.counters["start_to_menu_frames"] = static_cast<double>(traffic.frames.size());
  state.counters["frames_that_wrote"] = static_cast<double>(FramesWithBytesBetween(traffic));
  state.counters["menu_screen_from_scratch_bytes"] = static_cast<double>(RenderFrame(fresh, traffic.lastFrame).size());
}
BENCHMARK_CAPTURE(MainScreenBytes, TrueColour, ColourDepth::kTrueColour);
BENCHMARK_CAPTURE(MainScreenBytes, Palette256, ColourDepth::kPalette256);

void MenuMoveBytes(benchmark::State& state, ColourDepth depth) {
  TerminalTraffic traffic;
  for (auto _ : state) {
    HeadlessPlatform platform;
    platform.PressAt(kMenuMoveAtMicros, keys::kDown);
    traffic = MeasureTraffic(platform, FreshTerminal(depth), [] { RunMainLoop(); });
  }
  state.counters["menu_move_bytes"] = static_cast<double>(BytesBetween(traffic, kMenuMoveAtMicros));
  state.counters["menu_move_frames"] = static_cast<double>(FramesWithBytesBetween(traffic, kMenuMoveAtMicros));
}
BENCHMARK_CAPTURE(MenuMoveBytes, TrueColour, ColourDepth::kTrueColour);
BENCHMARK_CAPTURE(MenuMoveBytes, Palette256, ColourDepth::kPalette256);

// Processor time the process has used, in nanoseconds.
int64_t CpuNanos(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  int64_t onCpu = 0;
  if (schedstat >> onCpu) return onCpu;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  int64_t ticks = 0;
  for (int i = 1; i <= 15 && (stat >> field); ++i) {
    if (i == 14 || i == 15) ticks += std::stoll(field);
  }
  return ticks * 1000000000 / sysconf(_SC_CLK_TCK);
}

// Reads (and drops) what the program writes, for the given time.
void Drain(int master, std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  char buffer[65536];
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) > 0 && read(master, buffer, sizeof buffer) <= 0) return;
  }
}

void IdleCpuAtMenu(benchmark::State& state) {
  double percent = 0;
  for (auto _ : state) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("COLORTERM", "truecolor", 1);
      execl(KVR_APP_PATH, KVR_APP_PATH, static_cast<char*>(nullptr));
      _exit(127);
    }
    Drain(master, std::chrono::milliseconds(3000));  // start-up and the fade-in
    const int64_t cpuBefore = CpuNanos(pid);
    const auto wallBefore = std::chrono::steady_clock::now();
    Drain(master, std::chrono::milliseconds(5000));
    const int64_t cpuUsed = CpuNanos(pid) - cpuBefore;
    const auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - wallBefore);
    percent = 100.0 * static_cast<double>(cpuUsed) / static_cast<double>(wall.count());
    kill(pid, SIGTERM);
    Drain(master, std::chrono::milliseconds(100));
    waitpid(pid, nullptr, 0);
    close(master);
  }
  state.counters["idle_cpu_percent_of_a_core"] = percent;
}
BENCHMARK(IdleCpuAtMenu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
