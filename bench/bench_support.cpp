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
                               const std::function<void()>& body,
                               const std::function<std::string(const std::string&)>& wire) {
  TerminalTraffic traffic;
  FramePacing pacing;
  Frame held;
  bool holding = false;
  int64_t heldSince = 0;
  const auto send = [&](const Frame& frame, int64_t at) {
    std::string bytes = RenderFrame(screen, frame);
    if (wire) bytes = wire(bytes);
    traffic.frames.push_back({at, static_cast<int64_t>(bytes.size())});
    if (!bytes.empty()) FrameSent(pacing, at);
  };
  // A held frame goes out at the start of the refresh after the one it was
  // presented in, as the terminal platform wakes for it; a newer frame
  // presented before then replaces it.
  const auto sendHeldBy = [&](int64_t now) {
    if (!holding || FrameDue(heldSince) > now) return;
    send(held, FrameDue(heldSince));
    holding = false;
  };
  platform.onPresent = [&](const Frame& frame) {
    const int64_t now = platform.nowMicros;
    sendHeldBy(now);
    if (!holding) heldSince = now;
    held = frame;
    holding = true;
    traffic.lastFrame = frame;
  };
  RunHeadless(platform, body);
  sendHeldBy(std::numeric_limits<int64_t>::max());
  platform.onPresent = nullptr;
  return traffic;
}

TerminalScreen FreshTerminal(ColourDepth depth) {
  TerminalFeatures features;
  features.depth = depth;
  return FreshTerminal(features);
}

TerminalScreen FreshTerminal(const TerminalFeatures& features) { return NewTerminalScreen(features); }

TerminalFeatures Plain(ColourDepth depth) {
  TerminalFeatures features;
  features.depth = depth;
  return features;
}

TerminalFeatures XtermFeatures(ColourDepth depth) {
  TerminalFeatures features = Plain(depth);
  if (depth == ColourDepth::kIndexed16) features.palette = PaletteControl::kXterm;
  features.repeatCharacter = true;
  features.editCharacters = true;
  features.userCursorStyle = 2;
  return features;
}
