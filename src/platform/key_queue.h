// The keys a front has taken in and the program has not yet read, in the
// key table's form, and the waiting for them that Platform::WaitUntil does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <string>

#include "platform/tap_targets.h"

// A key, or a tap on a cell (tap.row 0: a key), which becomes keys only
// when the program comes to take it.
struct QueuedInput {
  std::string key;
  TapCell tap{};
};

struct KeyQueue {
  std::deque<QueuedInput> waiting;
  int64_t arrived = 0;  // every key that came, dropped ones too
  size_t limit = std::numeric_limits<size_t>::max();  // beyond it keys are dropped, as a full keyboard buffer drops them
  bool held = false;  // the keys wait but none is given (the screen cannot be shown)
};

// A key came.
void QueueKey(KeyQueue& queue, std::string key);
// A tap came: it waits behind the keys before it. It wakes no wait, as a
// tap on nothing does nothing; only the keys it becomes count.
void QueueTap(KeyQueue& queue, TapCell cell);
// The oldest waiting key; false when none is waiting or the keys are held.
// A tap at the front becomes the keys of the target holding its cell among
// `targets`, the screen's as it stands now; a tap on none is dropped.
bool TakeQueuedKey(KeyQueue& queue, std::string& key, const TapTargets& targets = {});
// A key the program may take is waiting.
bool KeyReady(const KeyQueue& queue);

// Waits until deadlineMicros, running the front's own wait (runUntil:
// wait for the next event until then and take in what came). With
// wakeOnKey returns true as soon as a key the program may take arrived that
// was not there when the call began.
bool WaitForKeyUntil(const KeyQueue& queue, int64_t deadlineMicros, bool wakeOnKey,
                     const std::function<void(int64_t)>& runUntil);
