// The keyboard poll and the pauses. Every wait shows the screen first, so
// what was drawn is on the display before the program sleeps.
#include <algorithm>

#include "platform/vga.h"
#include "screen/text_console.h"

void PresentFrame() {
  const TextConsole& console = Console();
  Frame frame;
  frame.cells = console.cells;
  frame.cursorRow = console.row;
  frame.cursorColumn = std::min<int>(console.column, kScreenColumns);
  frame.cursorVisible = console.cursorVisible;
  frame.colours = VgaTextColours();
  ActivePlatform().Present(frame);
}

std::string PollKey() {
  Platform& platform = ActivePlatform();
  std::string key;
  if (platform.TakeKey(key)) return key;
  // Nothing waiting: the caller will poll again, so show the screen and give
  // the processor away until a key may have come.
  PresentFrame();
  platform.Idle();
  return {};
}

std::string WaitForKey() {
  std::string key;
  while (key.empty()) key = PollKey();
  return key;
}

std::string WaitForKeyOrTap(const TapTargets& targets) {
  Platform& platform = ActivePlatform();
  platform.tapTargets = targets;
  std::string key = WaitForKey();
  platform.tapTargets.clear();
  return key;
}

void SleepSeconds(int seconds) {
  Platform& platform = ActivePlatform();
  // 18.2 ticks a second, rounded to whole ticks; the pause ends on the
  // tick boundary, so its first tick may already be partly over.
  const int64_t ticks = (seconds * 182 + 5) / 10;
  const int64_t nowNanos = platform.NowMicros() * 1000;
  const int64_t endNanos = (nowNanos / kTimerTickNanos + ticks) * kTimerTickNanos;
  const int64_t deadline = (endNanos + 999) / 1000;
  PresentFrame();
  while (platform.NowMicros() < deadline) {
    if (platform.WaitUntil(deadline, true)) return;  // a key went down: it stays queued
  }
}

void Beep() { ActivePlatform().Bell(); }

void SpinDelay(int count) {
  Platform& platform = ActivePlatform();
  PresentFrame();
  platform.WaitUntil(platform.NowMicros() + count * kSpinStepMicros, false);
}
