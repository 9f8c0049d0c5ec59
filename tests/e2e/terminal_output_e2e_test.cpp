// The real program's output as a terminal receives it: the palette path
// where the terminal answers palette queries and the user's palette given
// back on every way out, frames dropped for a slow reader with the last one
// exact, and a terminal that stops reading unable to hold the program.
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include <gtest/gtest.h>

#include "e2e/pty_session.h"

namespace {

using namespace ptyscreen;

// The main screen at full colour with the given item highlighted: the bar,
// the other items and the logo's underline in their own colours.
bool MenuShownExactly(const PtySession& session, int item) {
  for (int i = 1; i <= 4; ++i) {
    const int row = 16 + i;
    const PtyColour background = i == item ? kCyan : kBlack;
    if (session.Background(row, 26) != background || session.Background(row, 53) != background) return false;
    if (session.Foreground(row, 38) != (i == item ? kWhite : kDarkGrey) && session.CharAt(row, 38) != U' ') return false;
  }
  return session.Foreground(13, 3) == kGreen && session.Screen().find(kKeyHelp) != std::string::npos;
}

bool WaitForMenu(PtySession& session, int item = 1, int timeoutMs = 10000) {
  return session.WaitFor([&] { return MenuShownExactly(session, item); }, timeoutMs);
}

size_t Count(const std::string& text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A palette of the user's own, set at run time before the program starts
// (a theme a shell script set): no entry is the terminal's built-in colour.
int32_t UserColour(int entry) { return 0x10C020 + entry * 0x080004; }

std::string UserPaletteBytes() {
  std::string bytes = "\x1b]4";
  for (int entry = 0; entry < 16; ++entry) {
    char entryText[32];
    std::snprintf(entryText, sizeof entryText, ";%d;rgb:%02x/%02x/%02x", entry, UserColour(entry) >> 16,
                  (UserColour(entry) >> 8) & 0xFF, UserColour(entry) & 0xFF);
    bytes += entryText;
  }
  return bytes + "\x1b\\";
}

bool UserPaletteBack(const PtySession& session) {
  for (int entry = 0; entry < 16; ++entry) {
    if (session.PaletteEntry(entry) != UserColour(entry)) return false;
  }
  return true;
}

enum class WayOut { kEsc, kSignal, kStopAndContinue };

struct WayOutCase {
  const char* name;
  WayOut way;
  int signalNumber;
};

void PrintTo(const WayOutCase& c, std::ostream* os) { *os << c.name; }

class PaletteWayOut : public ::testing::TestWithParam<WayOutCase> {};

// Where the terminal answers a palette query for its 16 entries only, the
// program sets its 16 colours in those and fades with them; every way out
// gives the user's own palette back exactly. The sign-off is left drawn in
// direct colour, so it keeps its colours; any other way out leaves the
// cursor on a fresh line below the picture for the shell.
TEST_P(PaletteWayOut, GivesTheUsersPaletteBack) {
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  PtyOptions options;
  options.answersPaletteQueries = true;
  options.answersOnlyThe16 = true;  // the user's own 16 entries are the ones faded
  options.terminalSetUp = UserPaletteBytes();
  PtySession session(options);
  ASSERT_TRUE(UserPaletteBack(session));
  ASSERT_TRUE(WaitForMenu(session)) << session.Screen();
  EXPECT_GT(session.PaletteEntriesChanged(), 0);

  const WayOutCase& c = GetParam();
  switch (c.way) {
    case WayOut::kEsc:
      session.Send("\x1b");
      break;
    case WayOut::kSignal:
      session.Signal(c.signalNumber);
      break;
    case WayOut::kStopAndContinue: {
      session.Signal(SIGTSTP);
      ASSERT_TRUE(session.WaitFor([&] { return UserPaletteBack(session); })) << "given back on the stop";
      session.Signal(SIGCONT);
      ASSERT_TRUE(session.WaitFor([&] { return !UserPaletteBack(session) && MenuShownExactly(session, 1); }))
          << "set again on continuing";
      session.Send("\x1b");
      break;
    }
  }
  const auto end = session.WaitExit(10000);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->exited, c.way != WayOut::kSignal);
  for (int entry = 0; entry < 16; ++entry) {
    EXPECT_EQ(session.PaletteEntry(entry), UserColour(entry)) << "entry " << entry;
  }
  EXPECT_TRUE(SameModes(session.ModesNow(), session.ModesAtStart()));
  EXPECT_TRUE(session.CursorVisible());
  if (c.way == WayOut::kSignal) {
    // On the last row after a line feed: the picture moved up a row.
    EXPECT_EQ(session.CursorRow(), 25);
    EXPECT_EQ(session.CursorColumn(), 1);
    EXPECT_EQ(session.Row(25), std::string(80, ' '));
    EXPECT_NE(session.Row(21).find(kKeyHelp), std::string::npos) << session.Screen();
  } else {
    // The sign-off, in 24-bit colour: the light cyan credit line and every
    // cell of the picture look as they did before the palette changed back.
    EXPECT_EQ(session.CursorRow(), 9);
    EXPECT_EQ(session.Foreground(7, 45), (PtyColour{0x55, 0xFF, 0xFF}));
    for (int row = 1; row <= 8; ++row) {
      for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(session.BackgroundIndex(row, column), -1) << row << "," << column << "\n" << session.Screen();
        if (session.CharAt(row, column) != U' ') {
          ASSERT_EQ(session.ForegroundIndex(row, column), -1) << row << "," << column;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, PaletteWayOut,
    ::testing::Values(WayOutCase{"Esc", WayOut::kEsc, 0}, WayOutCase{"Term", WayOut::kSignal, SIGTERM},
                      WayOutCase{"Hup", WayOut::kSignal, SIGHUP}, WayOutCase{"Int", WayOut::kSignal, SIGINT},
                      WayOutCase{"Segv", WayOut::kSignal, SIGSEGV},
                      WayOutCase{"StopAndContinue", WayOut::kStopAndContinue, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A terminal taller than the picture: the shell's line comes on row 26,
// below it, with nothing scrolled.
TEST(WayOut, EndSignalLeavesTheCursorBelowThePicture) {
  PtyOptions options;
  options.rows = 30;
  PtySession session(options);
  ASSERT_TRUE(WaitForMenu(session)) << session.Screen();
  session.Signal(SIGTERM);
  ASSERT_TRUE(session.WaitExit(10000).has_value());
  EXPECT_EQ(session.CursorRow(), 26);
  EXPECT_EQ(session.CursorColumn(), 1);
  EXPECT_NE(session.Row(22).find(kKeyHelp), std::string::npos) << session.Screen();
}

// A terminal read at a modem's pace, across a round trip of 50 ms: start-up
// cannot send its 128 fade frames, so frames are dropped, but keys typed
// during the fades all count and the screen ends exactly as it should.
TEST(SlowReader, FramesAreDroppedAndTheLastIsExact) {
  PtyOptions options;
  options.readBytesPerSecond = 7000;
  options.answerDelayMs = 50;
  PtySession session(options);
  session.Pump(300);
  session.Send("\x1b[B");
  session.Pump(300);
  session.Send("\x1b[B");
  ASSERT_TRUE(WaitForMenu(session, 3, 30000)) << session.Screen();
  session.Settle(500, 10000);
  EXPECT_TRUE(MenuShownExactly(session, 3)) << session.Screen();
  // Each frame of a fade waits on the last one: it asks a status report
  // before it goes (past start-up's own).
  const size_t frames = Count(session.Output(), "\x1b[5n") - 1;
  EXPECT_LT(frames, 64u) << "start-up presents 129 frames";
  EXPECT_GT(frames, 2u);
}

// A terminal that stops reading (a frozen emulator, a stalled link) fills
// the pseudo-terminal's buffer; an end signal still ends the program at
// once, with the terminal's modes given back.
TEST(StalledReader, EndSignalStillEndsTheProgram) {
  PtySession session;
  ASSERT_TRUE(WaitForMenu(session)) << session.Screen();
  session.Send("\x1b[B\r");
  ASSERT_TRUE(session.WaitForText("SysOp General Info", 10000)) << session.Screen();
  session.Settle();
  // From here on nothing is read. The page slides write far more than the
  // buffer holds once the unanswered status reports are given up on.
  for (int i = 0; i < 6; ++i) session.Send("\x1b[6~\x1b[5~");
  usleep(6000000);
  const auto sent = std::chrono::steady_clock::now();
  session.Signal(SIGTERM);
  const auto end = session.WaitExitWithoutReading(10000);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
  ASSERT_TRUE(end.has_value()) << "still running " << took.count() << " ms after SIGTERM";
  EXPECT_FALSE(end->exited);
  EXPECT_EQ(end->status, SIGTERM);
  RecordProperty("ms_to_end", static_cast<int>(took.count()));
  EXPECT_TRUE(SameModes(session.ModesNow(), session.ModesAtStart()));
}

}  // namespace
