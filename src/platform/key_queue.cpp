/*
 * Keeps keys and taps in arrival order up to limit, and turns a tap into its target's keys only
 * when it reaches the front in TakeQueuedKey. WaitForKeyUntil wakes on the arrived count, which
 * QueueKey raises and taps never do.
 */
#include "platform/key_queue.h"

#include <utility>

#include "platform/monotonic_clock.h"

void QueueKey(KeyQueue& queue, std::string key) {
  // The count rises even when a full queue drops the key.
  if (queue.waiting.size() < queue.limit) queue.waiting.push_back({std::move(key)});
  ++queue.arrived;
}

void QueueTap(KeyQueue& queue, TapCell cell) {
  if (queue.waiting.size() < queue.limit) queue.waiting.push_back({{}, cell});
}

bool TakeQueuedKey(KeyQueue& queue, std::string& key, const TapTargets& targets) {
  while (KeyReady(queue)) {
    QueuedInput input = std::move(queue.waiting.front());
    queue.waiting.pop_front();
    if (input.tap.row == 0) {
      key = std::move(input.key);
      return true;
    }
    const std::vector<std::string> tapKeys = KeysOfTap(targets, input.tap);
    // Pushed in reverse so the keys come out in order, ahead of what followed the tap; a tap on
    // nothing pushes none and the loop moves on.
    for (auto at = tapKeys.rbegin(); at != tapKeys.rend(); ++at) queue.waiting.push_front({*at});
  }
  return false;
}

bool KeyReady(const KeyQueue& queue) { return !queue.waiting.empty() && !queue.held; }

bool WaitForKeyUntil(const KeyQueue& queue, int64_t deadlineMicros, bool wakeOnKey,
                     const std::function<void(int64_t)>& runUntil) {
  const int64_t arrivedBefore = queue.arrived;
  while (true) {
    if (wakeOnKey && !queue.held && queue.arrived > arrivedBefore) return true;
    if (MonotonicMicros() >= deadlineMicros) return false;
    runUntil(deadlineMicros);
  }
}
