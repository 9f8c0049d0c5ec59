/*
 * Runs the program against scripted keys and a virtual clock. WaitUntil and Idle jump the clock
 * forward instead of sleeping, and Present and Exit record the screen or end the run for the test.
 */
#include "platform/headless_platform.h"

void HeadlessPlatform::Press(std::string key) { script.push_back({0, std::move(key)}); }

void HeadlessPlatform::PressAt(int64_t atMicros, std::string key) {
  script.push_back({atMicros, std::move(key)});
}

void HeadlessPlatform::Tap(int row, int column) { script.push_back({0, {}, {row, column}}); }

bool HeadlessPlatform::TakeKey(std::string& key) {
  while (!script.empty() && script.front().atMicros <= nowMicros) {
    ScriptedKey scripted = std::move(script.front());
    script.pop_front();
    // Anything else is a tap. Its keys are pushed back to the front in reverse, stamped now, so
    // they come out in order; a tap with no target yields nothing, and the loop reads on.
    if (scripted.tap.row == 0) {
      key = std::move(scripted.key);
      return true;
    }
    const std::vector<std::string> tapKeys = KeysOfTap(tapTargets, scripted.tap);
    for (auto at = tapKeys.rbegin(); at != tapKeys.rend(); ++at) script.push_front({nowMicros, *at});
  }
  return false;
}

void HeadlessPlatform::DiscardKeys() {
  while (!script.empty() && script.front().atMicros <= nowMicros) script.pop_front();
}

bool HeadlessPlatform::WaitUntil(int64_t deadlineMicros, bool wakeOnKey) {
  if (deadlineMicros <= nowMicros) return false;
  if (wakeOnKey) {
    // Keys already waiting do not count; the first one still to come does.
    for (const ScriptedKey& scripted : script) {
      if (scripted.atMicros <= nowMicros) continue;
      if (scripted.atMicros >= deadlineMicros) break;
      nowMicros = scripted.atMicros;
      return true;
    }
  }
  nowMicros = deadlineMicros;
  return false;
}

void HeadlessPlatform::Idle() {
  // With nothing scripted the program would wait forever, so the test is stopped instead.
  if (script.empty()) throw HeadlessKeysExhausted{};
  if (script.front().atMicros > nowMicros) nowMicros = script.front().atMicros;
}

void HeadlessPlatform::Present(const Frame& frame) {
  lastFrame = frame;
  ++frameCount;
  if (recordFrames) frames.push_back(frame);
  if (onPresent) onPresent(frame);
}

void HeadlessPlatform::Exit(int status) { throw HeadlessProgramEnded{status}; }
