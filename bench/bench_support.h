// Measures what the real terminal output path writes while a scenario runs
// on the headless platform: every presented frame goes through the terminal
// renderer, and its bytes are counted with the virtual time it went out at.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "platform/headless_platform.h"
#include "platform/terminal_output.h"

struct PresentedBytes {
  int64_t atMicros = 0;
  int64_t bytes = 0;
};

struct TerminalTraffic {
  std::vector<PresentedBytes> frames;  // one entry per presented frame
  Frame lastFrame;                     // the last frame presented
};

// Bytes written by the frames presented in [fromMicros, toMicros).
int64_t BytesBetween(const TerminalTraffic& traffic, int64_t fromMicros = 0,
                     int64_t toMicros = std::numeric_limits<int64_t>::max());
// Frames presented in that time that wrote anything at all.
int64_t FramesWithBytesBetween(const TerminalTraffic& traffic, int64_t fromMicros = 0,
                               int64_t toMicros = std::numeric_limits<int64_t>::max());

// Runs body (with the keys the platform has scripted) until the program ends
// or waits for a key the script does not have, rendering every frame for a
// terminal of the screen's kind.
TerminalTraffic MeasureTraffic(HeadlessPlatform& platform, TerminalScreen screen,
                               const std::function<void()>& body);

// A terminal of 80 x 25 with the given colour depth, nothing drawn yet.
TerminalScreen FreshTerminal(ColourDepth depth);
