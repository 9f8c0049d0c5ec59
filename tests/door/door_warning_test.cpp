#include "door/door_warning.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kMinute = 60 * 1000000LL;

// Fifteen minutes on the board and the ten-minute idle limit.
TEST(DoorWarnings, ComeTwoMinutesBeforeTheTimeAndOneBeforeTheIdleLimit) {
  DoorSession session = StartDoorSession(true, 15, 0);
  EXPECT_EQ(DoorWarningDue(session, 9 * kMinute - 1), DoorWarning::kNone);
  EXPECT_EQ(DoorWarningChange(session, 0), 9 * kMinute);
  EXPECT_EQ(DoorWarningDue(session, 9 * kMinute), DoorWarning::kIdle);

  // A key clears the idle warning; the time warning comes and stays.
  DoorKeyPressed(session, 9 * kMinute + 1);
  EXPECT_EQ(DoorWarningDue(session, 9 * kMinute + 1), DoorWarning::kNone);
  EXPECT_EQ(DoorWarningChange(session, 9 * kMinute + 1), 13 * kMinute);
  EXPECT_EQ(DoorWarningDue(session, 13 * kMinute), DoorWarning::kTime);
  DoorKeyPressed(session, 14 * kMinute);
  EXPECT_EQ(DoorWarningDue(session, 15 * kMinute - 1), DoorWarning::kTime);

  // Idle while the time warning shows: the idle one is said, being sooner.
  DoorSession late = StartDoorSession(true, 10, 0);
  EXPECT_EQ(DoorWarningDue(late, 8 * kMinute), DoorWarning::kTime);
  EXPECT_EQ(DoorWarningDue(late, 9 * kMinute), DoorWarning::kIdle);

  // One minute on the board: warned from the start.
  EXPECT_EQ(DoorWarningDue(StartDoorSession(true, 1, 0), 0), DoorWarning::kTime);
}

// The warning takes one row of the frame sent, every column of it; the
// rest of the frame is the program's.
TEST(DoorWarnings, LieOverOneRowOnly) {
  Frame frame;
  for (size_t i = 0; i < frame.cells.size(); ++i) frame.cells[i] = static_cast<uint8_t>(i * 7);
  const Frame before = frame;
  OverlayDoorWarning(frame, DoorWarning::kNone, 25);
  EXPECT_EQ(frame, before);

  OverlayDoorWarning(frame, DoorWarning::kIdle, 25);
  const std::string_view text = DoorWarningText(DoorWarning::kIdle);
  ASSERT_LE(text.size(), 80u);
  ASSERT_LE(DoorWarningText(DoorWarning::kTime).size(), 80u);
  constexpr size_t kRow25 = 24 * 80 * 2;
  for (size_t column = 0; column < 80; ++column) {
    EXPECT_EQ(frame.cells[kRow25 + 2 * column], column < text.size() ? static_cast<uint8_t>(text[column]) : ' ');
    EXPECT_EQ(frame.cells[kRow25 + 2 * column + 1], 0x0F);
  }
  EXPECT_TRUE(std::equal(frame.cells.begin(), frame.cells.begin() + kRow25, before.cells.begin()));
}

}  // namespace
