/*
 * Counts the bytes a headless run makes the terminal renderer write. MeasureTraffic takes over the
 * platform's present callback and holds each presented frame until FrameDue of the moment holding
 * began. It then renders that frame, passes it through the optional wire, and records its byte
 * count at that virtual time. BytesBetween and FramesWithBytesBetween sum those records over
 * half-open time windows. The remaining functions build terminal feature sets and run the scripted
 * whole session inside a scratch directory.
 */
#include "bench_support.h"

#include <stdlib.h>

#include <filesystem>

#include "shell/main_loop.h"

#include "support/headless_run.h"

// The window is half-open: with frames at 0, 5 and 10 and the window [0, 10), only the first two
// are counted.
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
  // Every send is recorded, including empty ones, but only a send with bytes is reported to the
  // pacing.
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
    // heldSince is set only when nothing is already held, so a newer frame that replaces the held
    // one keeps the older due time rather than postponing it.
    if (!holding) heldSince = now;
    held = frame;
    holding = true;
    traffic.lastFrame = frame;
  };
  RunHeadless(platform, body);
  // Flushes whatever frame is still held once body has ended, stamped with its own due time.
  sendHeldBy(std::numeric_limits<int64_t>::max());
  // The callback captures locals by reference, so it is cleared before they go out of scope.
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
  // The xterm palette control is set only at 16-colour depth.
  if (depth == ColourDepth::kIndexed16) features.palette = PaletteControl::kXterm;
  features.repeatCharacter = true;
  features.editCharacters = true;
  features.userCursorStyle = 2;
  return features;
}

namespace {
constexpr int64_t kSecond = 1000000;
}  // namespace

void ScriptWholeSession(HeadlessPlatform& platform) {
  int64_t at = 3 * kSecond;
  // Each press is placed at the current value of at, which then advances by after (three seconds
  // by default).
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
  // The typed letters go in a fifth of a second apart.
  for (const char* key : {"Z", "e", "d", " ", "N", "a", "s", "i", "\r", "T", "B", "\r"}) press(key, kSecond / 5);
  for (int page = 0; page < 4; ++page) press(keys::kPgDn);
  press(keys::kEnter, 10 * kSecond);  // the first closing page, once typed out
  press(keys::kEnter, 10 * kSecond);  // the second
}

TerminalTraffic MeasureWholeSession(TerminalScreen screen, const std::function<std::string(const std::string&)>& wire) {
  namespace fs = std::filesystem;
  const fs::path home = fs::current_path();
  std::string scratch = (fs::temp_directory_path() / "kvr-app-bench-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place; if it fails, an empty traffic is returned before the
  // directory is changed.
  if (mkdtemp(scratch.data()) == nullptr) return {};
  // The program writes its application file into the current directory, so the run happens in
  // scratch; the old directory is restored and scratch removed afterwards.
  fs::current_path(scratch);
  HeadlessPlatform platform;
  ScriptWholeSession(platform);
  TerminalTraffic traffic = MeasureTraffic(platform, screen, [] { Session session; RunMainLoop(session); }, wire);
  fs::current_path(home);
  fs::remove_all(scratch);
  return traffic;
}
