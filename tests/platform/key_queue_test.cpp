#include "platform/key_queue.h"

#include <gtest/gtest.h>

#include "platform/monotonic_clock.h"

namespace {

// A full queue drops the key but still counts it as come; held keys are
// kept for later and given to nobody meanwhile.
TEST(KeyQueue, DropsPastItsLimitAndHoldsKeysBackWhileHeld) {
  KeyQueue queue;
  queue.limit = 2;
  for (const char* key : {"a", "b", "c"}) QueueKey(queue, key);
  EXPECT_EQ(queue.arrived, 3);
  EXPECT_EQ(queue.waiting.size(), 2u);

  queue.held = true;
  std::string key;
  EXPECT_FALSE(KeyReady(queue));
  EXPECT_FALSE(TakeQueuedKey(queue, key));
  queue.held = false;
  ASSERT_TRUE(TakeQueuedKey(queue, key));
  EXPECT_EQ(key, "a");
}

// The wait wakes for a key that comes while it waits, not for one that
// was already there, nor for one that comes while the keys are held.
TEST(KeyQueue, WaitWakesOnlyForANewKeyThatMayBeTaken) {
  const int64_t farAway = MonotonicMicros() + 60 * 1000000LL;
  KeyQueue queue;
  QueueKey(queue, "old");
  int turns = 0;
  EXPECT_TRUE(WaitForKeyUntil(queue, farAway, true, [&](int64_t) {
    if (++turns == 3) QueueKey(queue, "new");
  }));
  EXPECT_EQ(turns, 3);

  queue.held = true;
  turns = 0;
  const int64_t soon = MonotonicMicros() + 20000;
  EXPECT_FALSE(WaitForKeyUntil(queue, soon, true, [&](int64_t until) {
    ++turns;
    QueueKey(queue, "held");
    while (MonotonicMicros() < until) {
    }
  }));
  EXPECT_GE(turns, 1);

  // Without wakeOnKey only the deadline ends the wait.
  queue.held = false;
  EXPECT_FALSE(WaitForKeyUntil(queue, MonotonicMicros() + 20000, false, [&](int64_t until) {
    QueueKey(queue, "ignored");
    while (MonotonicMicros() < until) {
    }
  }));
}

}  // namespace
