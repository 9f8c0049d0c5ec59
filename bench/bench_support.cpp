#include "bench_support.h"

#include "support/headless_run.h"

int64_t BytesBetween(const TerminalTraffic& traffic, int64_t fromMicros, int64_t toMicros) {
  int64_t bytes = 0;
  for (const PresentedBytes& frame : traffic.frames) {
    if (frame.atMicros >= fromMicros && frame.atMicros < toMicros) bytes += frame.bytes;
  }
  return bytes;
}

int64_t FramesWithBytesBetween(const TerminalTraffic& traffic, int64_t fromMicros, int64_t toMicros) {
  int64_t count = 0;
  for (const PresentedBytes& frame : traffic.frames) {
    if (frame.atMicros >= fromMicros && frame.atMicros < toMicros && frame.bytes > 0) ++count;
  }
  return count;
}

TerminalTraffic MeasureTraffic(HeadlessPlatform& platform, TerminalScreen screen,
                               const std::function<void()>& body) {
  TerminalTraffic traffic;
  platform.onPresent = [&](const Frame& frame) {
    const std::string bytes = RenderFrame(screen, frame);
    traffic.frames.push_back({platform.nowMicros, static_cast<int64_t>(bytes.size())});
    traffic.lastFrame = frame;
  };
  RunHeadless(platform, body);
  platform.onPresent = nullptr;
  return traffic;
}

TerminalScreen FreshTerminal(ColourDepth depth) {
  TerminalScreen screen;
  screen.depth = depth;
  ResizeTerminalScreen(screen, kScreenRows, kScreenColumns);
  return screen;
}
