// The platform for tests: an in-memory display, a scripted keyboard and
// virtual time, so that pauses, spins and fades cost no real time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

// Thrown by Exit: the test sees the program's end without the process ending.
struct HeadlessProgramEnded {
  int status;
};

// Thrown when the program waits for a key and the script has none left.
struct HeadlessKeysExhausted {};

class HeadlessPlatform : public Platform {
 public:
  struct ScriptedKey {
    int64_t atMicros;
    std::string key;
    TapCell tap{};  // row 0: a key; else a tap, which becomes keys as the web front's does
  };

  // Queues a key (in the key table's form) that is waiting from the start,
  // or that goes down at the given virtual time.
  void Press(std::string key);
  void PressAt(int64_t atMicros, std::string key);
  // Queues a tap on a cell, waiting from the start. When the program comes
  // to it, it becomes the keys of the screen's target there, or nothing.
  void Tap(int row, int column);

  int64_t NowMicros() override { return nowMicros; }
  bool TakeKey(std::string& key) override;
  void DiscardKeys() override;
  bool WaitUntil(int64_t deadlineMicros, bool wakeOnKey) override;
  void Idle() override;
  void Present(const Frame& frame) override;
  bool IsInteractive() override { return interactive; }
  [[noreturn]] void Exit(int status) override;
  void Bell() override { ++bells; }

  int64_t nowMicros = 0;
  bool interactive = false;
  bool recordFrames = false;     // keep every presented frame in `frames`
  std::deque<ScriptedKey> script;  // in order of arrival
  std::vector<Frame> frames;
  Frame lastFrame;
  int64_t frameCount = 0;
  int bells = 0;
  // Called at every present, for tests that watch the screen as it changes.
  std::function<void(const Frame&)> onPresent;
};
