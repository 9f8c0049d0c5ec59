// The real program behind a slow link: its pseudo-terminal read at a
// modem's 7,000 bytes a second and at 125,000 (1 Mbit/s), 24-bit colour,
// the terminal answering the start-up questions as libvterm does (no
// palette). How long, in real time, from the start and from a key until the
// terminal shows the screen exactly as a fast reader sees it: start-up to
// the menu, the information screen (a fade pair), and back with a key typed
// during the fades, which must still count.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "e2e/pty_session.h"

namespace {

std::string Signature(const PtySession& session) { return session.SightScreen(); }

struct Screens {
  std::string menu, information, menuSecondItem;
};

// The screens as a reader that keeps up sees them once all is shown.
Screens Reference() {
  Screens screens;
  PtySession session;
  session.WaitForText("esc to quit", 10000);
  session.Settle(400);
  screens.menu = Signature(session);
  session.Send("\x1b[B\x1b[B\r");
  session.Pump(300);
  session.Settle(400);
  screens.information = Signature(session);
  session.Send("\r");
  session.Pump(300);
  session.Send("\x1b[B");
  session.Settle(400);
  screens.menuSecondItem = Signature(session);
  session.Send("\x1b");
  session.WaitExit();
  return screens;
}

double SecondsUntil(PtySession& session, const std::string& signature, int timeoutMs) {
  const auto start = std::chrono::steady_clock::now();
  if (!session.WaitFor([&] { return Signature(session) == signature; }, timeoutMs)) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SlowLink(benchmark::State& state, int bytesPerSecond) {
  const Screens screens = Reference();
  double startUp = 0, fadePair = 0, back = 0;
  for (auto _ : state) {
    PtyOptions options;
    options.readBytesPerSecond = bytesPerSecond;
    PtySession session(options);
    startUp = SecondsUntil(session, screens.menu, 60000);
    session.Send("\x1b[B\x1b[B\r");
    fadePair = SecondsUntil(session, screens.information, 60000);
    session.Send("\r");
    session.Pump(400);
    session.Send("\x1b[B");  // typed while the screens change
    back = SecondsUntil(session, screens.menuSecondItem, 60000);
    if (back >= 0) back += 0.4;
    session.Send("\x1b");
    session.WaitExit(10000);
  }
  // -1: the screen never became exact.
  state.counters["start_to_menu_s"] = startUp;
  state.counters["fade_pair_s"] = fadePair;
  state.counters["back_with_key_typed_during_fades_s"] = back;
}
BENCHMARK_CAPTURE(SlowLink, Modem7000, 7000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(SlowLink, Mbit125000, 125000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
