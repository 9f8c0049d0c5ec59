#include "platform/key_queue.h"

#include <utility>

#include "platform/monotonic_clock.h"

void QueueKey(KeyQueue& queue, std::string key) {
  if (queue.waiting.size() < queue.limit) queue.waiting.push_back(std::move(key));
  ++queue.arrived;
}

bool TakeQueuedKey(KeyQueue& queue, std::string& key) {
  if (!KeyReady(queue)) return false;
  key = std::move(queue.waiting.front());
  queue.waiting.pop_front();
  return true;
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
