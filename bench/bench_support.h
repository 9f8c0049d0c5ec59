// Measures what the real terminal output path writes while a scenario runs
// on the headless platform: every presented frame goes through the terminal
// renderer, and its bytes are counted with the virtual time it went out at.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/headless_platform.h"
#include "terminal/drawing/terminal_output.h"
#include "terminal/link/frame_pacing.h"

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
// or waits for a key the script does not have, rendering the frames for a
// terminal of the screen's kind as the terminal platform sends them: at most
// one a refresh, the newest, on a terminal that keeps up. Where given, wire
// turns each frame's bytes into what goes on the line (telnet), and those
// are counted.
TerminalTraffic MeasureTraffic(HeadlessPlatform& platform, TerminalScreen screen,
                               const std::function<void()>& body,
                               const std::function<std::string(const std::string&)>& wire = nullptr);

// The whole scripted session: start-up, the information screen and back, a
// board application typed and completed, both closing pages read to the
// sign-off; measured with its application file written in a scratch
// directory (an empty traffic where none could be made).
void ScriptWholeSession(HeadlessPlatform& platform);
TerminalTraffic MeasureWholeSession(TerminalScreen screen,
                                    const std::function<std::string(const std::string&)>& wire = nullptr);

// A terminal of 80 x 25 with the given colour depth and nothing else
// known of it (no answers to the start-up questions), nothing drawn yet.
TerminalScreen FreshTerminal(ColourDepth depth);
TerminalScreen FreshTerminal(const TerminalFeatures& features);

// A terminal that answered none of the start-up questions.
TerminalFeatures Plain(ColourDepth depth);
// The features xterm's answers give: REP, insert/delete character, the
// user's cursor style; with its palette answer the indexed palette path.
TerminalFeatures XtermFeatures(ColourDepth depth);
