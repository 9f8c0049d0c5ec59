#include "door/door_link.h"

#include <gtest/gtest.h>

#include "door/door_warning.h"
#include "door/telnet.h"

namespace {

using namespace telnet;

constexpr int64_t kMinute = 60 * 1000000LL;

DoorCaller Caller(bool telnet, int minutes, bool ansi = true) {
  DoorCaller caller;
  caller.telnet = telnet;
  caller.minutesLeft = minutes;
  caller.ansi = ansi;
  return caller;
}

// A caller without ANSI is refused in one plain line, on the wire as the
// connection wants it; one with ANSI is not.
TEST(DoorLink, RefusesOnlyACallerWithoutAnsi) {
  EXPECT_EQ(NewDoorLink(Caller(true, 60), 0)->Refusal(), "");
  EXPECT_EQ(NewDoorLink(Caller(true, 60, false), 0)->Refusal(),
            "KVR-APP needs an ANSI terminal: turn ANSI on and call again.\r\n");
}

// The window the caller's telnet reports is the start-up size; a later
// report is a change, taken once.
TEST(DoorLink, TakesTheWindowSizeFromTheCallersReports) {
  const std::unique_ptr<CallerLink> link = NewDoorLink(Caller(true, 60), 0);
  link->Opening();
  std::string data, replies;
  link->Receive(std::string{char(kIac), char(kWill), char(kNaws)}, data, replies);
  int rows = 0, columns = 0;
  EXPECT_FALSE(link->ReportedSize(rows, columns));

  const auto report = [&](int width, int height) {
    std::string data, replies;
    const char bytes[] = {char(kIac), char(kSb), char(kNaws), 0, char(width), 0, char(height), char(kIac), char(kSe)};
    link->Receive(std::string_view(bytes, sizeof bytes), data, replies);
    EXPECT_EQ(data, "");
  };
  report(100, 30);
  ASSERT_TRUE(link->ReportedSize(rows, columns));
  EXPECT_EQ(rows, 30);
  EXPECT_EQ(columns, 100);
  EXPECT_FALSE(link->SizeChanged(rows, columns)) << "start-up took the report";

  report(80, 24);
  ASSERT_TRUE(link->SizeChanged(rows, columns));
  EXPECT_EQ(rows, 24);
  EXPECT_EQ(columns, 80);
  EXPECT_FALSE(link->SizeChanged(rows, columns));
}

// The terminal wakes for the next warning or the end, whichever is
// sooner; a key puts the idle ones off; the overlay is said changed once.
TEST(DoorLink, WakesForTheNextWarningOrTheEnd) {
  const std::unique_ptr<CallerLink> link = NewDoorLink(Caller(false, 15), 0);
  const int64_t idleWarning = 9 * kMinute;  // a minute before the idle end
  EXPECT_EQ(link->WakeAt(0), idleWarning);
  EXPECT_FALSE(link->OverlayChanged(0));
  EXPECT_TRUE(link->OverlayChanged(idleWarning));
  EXPECT_FALSE(link->OverlayChanged(idleWarning));
  EXPECT_EQ(link->WakeAt(idleWarning), 10 * kMinute) << "the idle end, the warning showing";
  EXPECT_EQ(link->Ended(10 * kMinute), CallerEnd::kIdle);

  link->KeyPressed(idleWarning);
  EXPECT_TRUE(link->OverlayChanged(idleWarning)) << "a key clears the idle warning";
  EXPECT_EQ(link->WakeAt(idleWarning), 13 * kMinute) << "the time warning";
  EXPECT_EQ(link->WakeAt(13 * kMinute), 15 * kMinute) << "the end of the minutes";
  EXPECT_EQ(link->Ended(15 * kMinute), CallerEnd::kTimeUp);
}

}  // namespace
