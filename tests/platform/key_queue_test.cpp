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

// A tap waits behind the keys before it and becomes keys only when taken,
// from the targets in force then; a tap on no target is dropped. A tap
// wakes no wait: only keys count as come.
TEST(KeyQueue, ATapBecomesTheKeysOfItsTargetWhenItIsTaken) {
  const TapTargets targets = {{10, 1, 10, 40, {"d", "d"}}, {12, 5, 13, 9, {"u"}}};
  KeyQueue queue;
  QueueKey(queue, "a");
  QueueTap(queue, {10, 40});
  QueueTap(queue, {11, 5});  // between the targets
  QueueTap(queue, {13, 5});
  QueueKey(queue, "b");
  EXPECT_EQ(queue.arrived, 2);

  std::string key;
  std::vector<std::string> taken;
  while (TakeQueuedKey(queue, key, targets)) taken.push_back(key);
  EXPECT_EQ(taken, (std::vector<std::string>{"a", "d", "d", "u", "b"}));

  QueueTap(queue, {10, 1});
  QueueKey(queue, "c");
  EXPECT_TRUE(TakeQueuedKey(queue, key, {}));
  EXPECT_EQ(key, "c") << "the screen stated no targets when the tap was taken";
  QueueTap(queue, {10, 1});
  EXPECT_FALSE(TakeQueuedKey(queue, key, {}));
  EXPECT_TRUE(queue.waiting.empty());
}

}  // namespace
