/*
 * Checks the console's keyboard and timing calls against a headless platform whose clock, key
 * queue and frame presentation each test sets up. Keys must come back in order, and the screen
 * must be presented before polling idles. SleepSeconds must end on the eighteenth timer tick, or
 * earlier when a key arrives during it. SpinDelay must advance the clock in fixed steps, and
 * EndProgram must show its last frame.
 */
#include <gtest/gtest.h>

#include "screen/text_console.h"
#include "support/headless_run.h"

namespace {

// One timer tick in whole microseconds, rounded down.
constexpr int64_t kTick = kTimerTickNanos / 1000;  // about 54925 us
// Eighteen ticks rounded up to whole microseconds: how long SleepSeconds(1) lasts with no key.
constexpr int64_t kEighteenTicks = (18 * kTimerTickNanos + 999) / 1000;

TEST(PollKey, ReturnsKeysInOrderAndEmptyWhenNoneWaits) {
  HeadlessPlatform platform;
  platform.Press(keys::kUp);
  platform.Press(keys::kEnter);
  std::vector<std::string> got;
  RunHeadless(platform, [&] {
    for (int i = 0; i < 2; ++i) got.push_back(PollKey());
  });
  EXPECT_EQ(got, (std::vector<std::string>{keys::kUp, keys::kEnter}));
  // A second run with no keys left stops with keysExhausted set.
  const HeadlessOutcome outcome = RunHeadless(platform, [] { PollKey(); });
  EXPECT_TRUE(outcome.keysExhausted);  // a run out of keys ends, never hangs
}

TEST(PollKey, PresentsTheScreenBeforeIdling) {
  HeadlessPlatform platform;
  platform.PressAt(1000, "k");
  std::string key;
  RunHeadless(platform, [&] {
    Locate(2, 3);
    PrintText("hi", false);
    while (key.empty()) key = PollKey();
  });
  EXPECT_EQ(key, "k");
  // Exactly one frame is presented while waiting, showing hi in row 2, columns 3 and 4, with the
  // cursor at column 5 after it.
  EXPECT_EQ(platform.frameCount, 1);
  EXPECT_EQ(RowText(platform.lastFrame.cells, 2, 3, 4), "hi");
  EXPECT_EQ(platform.lastFrame.cursorColumn, 5);
}

struct SleepCase {
  const char* name;
  int64_t startMicros;
  int64_t keyAtMicros;  // -1: no key; 0: waiting before the pause
  int64_t endMicros;
};

void PrintTo(const SleepCase& c, std::ostream* os) { *os << c.name; }

class SleepSecondsRule : public ::testing::TestWithParam<SleepCase> {};

TEST_P(SleepSecondsRule, EndsOnTheEighteenthTickOrAtANewKey) {
  const SleepCase& c = GetParam();
  HeadlessPlatform platform;
  platform.nowMicros = c.startMicros;
  if (c.keyAtMicros >= 0) platform.PressAt(c.keyAtMicros, "k");
  std::string next;
  RunHeadless(platform, [&] {
    SleepSeconds(1);
    if (c.keyAtMicros >= 0) next = PollKey();
  });
  EXPECT_EQ(platform.nowMicros, c.endMicros);
  if (c.keyAtMicros >= 0) {
    EXPECT_EQ(next, "k");  // the key stays queued
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SleepSecondsRule,
    ::testing::Values(SleepCase{"OnATickBoundary", 0, -1, kEighteenTicks},
                      SleepCase{"FirstTickPartlyOver", kTick / 2, -1, kEighteenTicks},
                      SleepCase{"KeyHalfWayEndsIt", 0, 500000, 500000},
                      SleepCase{"KeyAlreadyWaitingDoesNotShortenIt", 0, 0, kEighteenTicks}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SleepSeconds, AKeyComingBehindAWaitingOneStillEndsThePause) {
  HeadlessPlatform platform;
  platform.Press("a");
  platform.PressAt(300000, "b");
  std::string first, second;
  RunHeadless(platform, [&] {
    SleepSeconds(1);
    first = PollKey();
    second = PollKey();
  });
  // The pause ends when b arrives at 300000 us, even though a was already waiting, and both stay
  // queued in order.
  EXPECT_EQ(platform.nowMicros, 300000);
  EXPECT_EQ(first, "a");
  EXPECT_EQ(second, "b");
}

TEST(SpinDelay, WaitsOneMicrosecondAStepAndPresents) {
  HeadlessPlatform platform;
  RunHeadless(platform, [] {
    SpinDelay(5000);
    SpinDelay(1500);
  });
  // Each unit advances the clock by kSpinStepMicros, 5000 + 1500 = 6500 units in all, and each
  // call presents one frame.
  EXPECT_EQ(platform.nowMicros, 6500 * kSpinStepMicros);
  EXPECT_EQ(platform.frameCount, 2);
}

TEST(EndProgram, LeavesTheScreenAndShowsTheLastFrame) {
  HeadlessPlatform platform;
  const HeadlessOutcome outcome = RunHeadless(platform, [] {
    ClearScreen();
    PrintText("bye", true);
    EndProgram();
  });
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(RowText(platform.lastFrame.cells, 1, 1, 3), "bye");
  // Printing with true leaves the cursor on row 2.
  EXPECT_EQ(platform.lastFrame.cursorRow, 2);
}

}  // namespace
