// A terminal with the keyboard protocol: its disambiguate mode is pushed
// while the program runs and popped, as the very last bytes, on every way
// out. A terminal that answers palette queries only one entry at a time
// still gets the palette path; one with the 256-colour table has the fades
// in the top of its grey ramp and the user's 16 colours never touched.
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "e2e/pty_session.h"

namespace {

using namespace ptyscreen;

constexpr std::string_view kPush = "\x1b[>1u";
constexpr std::string_view kPop = "\x1b[<u";
// What a terminal in the disambiguate mode sends for Esc.
constexpr std::string_view kProtocolEsc = "\x1b[27u";

bool MenuUp(const PtySession& session) { return session.Screen().find(kKeyHelp) != std::string::npos; }

// Pushed once, and the bytes written so far end with the pop.
bool PoppedLast(const PtySession& session) {
  return session.KeyboardModesPushed() == 0 && session.Output().ends_with(kPop);
}

enum class WayOut { kEsc, kTerm, kStopThenEsc };

struct WayOutCase {
  const char* name;
  WayOut way;
};

void PrintTo(const WayOutCase& c, std::ostream* os) { *os << c.name; }

class KeyboardModeWayOut : public ::testing::TestWithParam<WayOutCase> {};

TEST_P(KeyboardModeWayOut, IsPushedWhileRunningAndPoppedLast) {
  PtyOptions options;
  options.answersPaletteQueries = true;
  options.answersKeyboardQuery = true;
  PtySession session(options);
  ASSERT_TRUE(session.WaitFor([&] { return MenuUp(session); }, 10000)) << session.Screen();
  EXPECT_EQ(session.KeyboardModesPushed(), 1u);
  EXPECT_NE(session.Output().find(kPush), std::string::npos);

  const WayOutCase& c = GetParam();
  switch (c.way) {
    case WayOut::kEsc:
      session.Send(kProtocolEsc);
      break;
    case WayOut::kTerm:
      session.Signal(SIGTERM);
      break;
    case WayOut::kStopThenEsc:
      session.Signal(SIGTSTP);
      ASSERT_TRUE(session.WaitFor([&] { return PoppedLast(session); })) << "popped on the stop";
      session.Signal(SIGCONT);
      ASSERT_TRUE(session.WaitFor([&] { return session.KeyboardModesPushed() == 1 && MenuUp(session); }))
          << "pushed again on continuing";
      session.Send(kProtocolEsc);
      break;
  }
  const auto end = session.WaitExit(10000);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->exited, c.way != WayOut::kTerm);
  EXPECT_TRUE(PoppedLast(session)) << session.KeyboardModesPushed() << " "
                                   << testing::PrintToString(session.Output().substr(session.Output().size() - 60));
  EXPECT_TRUE(SameModes(session.ModesNow(), session.ModesAtStart()));
}

INSTANTIATE_TEST_SUITE_P(WaysOut, KeyboardModeWayOut,
                         ::testing::Values(WayOutCase{"Esc", WayOut::kEsc}, WayOutCase{"Term", WayOut::kTerm},
                                           WayOutCase{"StopThenEsc", WayOut::kStopThenEsc}),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal without the keyboard protocol is never sent its modes.
TEST(KeyboardMode, NotPushedWhereTheQueryIsNotAnswered) {
  PtySession session;
  ASSERT_TRUE(session.WaitFor([&] { return MenuUp(session); }, 10000)) << session.Screen();
  session.Send("\x1b");
  ASSERT_TRUE(session.WaitExit(10000).has_value());
  EXPECT_EQ(session.Output().find(kPush), std::string::npos);
  EXPECT_EQ(session.Output().find(kPop), std::string::npos);
}

// The 16 entries asked at once go unanswered, each asked alone is answered:
// the program fades in the terminal's palette and gives it back.
TEST(PaletteEntries, AnsweredOneByOneTakeThePalettePath) {
  PtyOptions options;
  options.answersOnlySinglePaletteQueries = true;
  PtySession session(options);
  int32_t before[16];
  for (int entry = 0; entry < 16; ++entry) before[entry] = session.PaletteEntry(entry);
  ASSERT_TRUE(session.WaitFor([&] { return MenuUp(session); }, 10000)) << session.Screen();
  EXPECT_GT(session.PaletteEntriesChanged(), 0);
  const int index = session.ForegroundIndex(13, 3);
  EXPECT_TRUE(index >= 240 && index <= 255) << index;
  session.Send("\x1b");
  ASSERT_TRUE(session.WaitExit(10000).has_value());
  for (int entry = 0; entry < 16; ++entry) EXPECT_EQ(session.PaletteEntry(entry), before[entry]) << "entry " << entry;
}

// The user's own colours for the 16 entries and the grey ramp's top, set
// before the program starts.
int32_t UserColour(int entry) { return 0x204060 + (entry % 16) * 0x0A0B08 + (entry >= 240 ? 0x101010 : 0); }

std::string UserPaletteBytes() {
  std::string bytes = "\x1b]4";
  for (int entry = 0; entry < 256; ++entry) {
    if (entry >= 16 && entry < 240) continue;
    char text[40];
    std::snprintf(text, sizeof text, ";%d;rgb:%02x/%02x/%02x", entry, UserColour(entry) >> 16,
                  (UserColour(entry) >> 8) & 0xFF, UserColour(entry) & 0xFF);
    bytes += text;
  }
  return bytes + "\x1b\\";
}

bool EntriesAreTheUsers(const PtySession& session, int first, int end) {
  for (int entry = first; entry < end; ++entry) {
    if (session.PaletteEntry(entry) != UserColour(entry)) return false;
  }
  return true;
}

// The fades change entries 240-255 only: the user's 16 stay theirs while
// the program runs (as after a link dropped in the middle of a fade), and
// the ramp is given back exactly as answered, on a signal too.
TEST(GreyRampPath, FadesAwayFromTheUsersSixteen) {
  for (const int signalNumber : {0, SIGTERM}) {
    SCOPED_TRACE(signalNumber);
    PtyOptions options;
    options.answersPaletteQueries = true;
    options.terminalSetUp = UserPaletteBytes();
    PtySession session(options);
    ASSERT_TRUE(session.WaitFor([&] { return MenuUp(session); }, 10000)) << session.Screen();
    EXPECT_GT(session.PaletteEntriesChanged(), 0);
    EXPECT_TRUE(EntriesAreTheUsers(session, 0, 16));
    EXPECT_FALSE(EntriesAreTheUsers(session, 240, 256));
    const int index = session.ForegroundIndex(13, 3);
    EXPECT_TRUE(index >= 240 && index <= 255) << index;
    EXPECT_EQ(session.Foreground(13, 3), kGreen);
    if (signalNumber == 0) {
      session.Send("\x1b");
    } else {
      session.Signal(signalNumber);
    }
    ASSERT_TRUE(session.WaitExit(10000).has_value());
    EXPECT_TRUE(EntriesAreTheUsers(session, 0, 16));
    for (int entry = 240; entry < 256; ++entry) EXPECT_EQ(session.PaletteEntry(entry), UserColour(entry)) << entry;
  }
}

}  // namespace
