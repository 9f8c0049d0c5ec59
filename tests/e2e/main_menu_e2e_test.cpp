// The built program in a pseudo-terminal: the main menu as a user sees it,
// and the terminal given back on every way out.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>


#include <gtest/gtest.h>

#include "e2e/plain_run.h"
#include "e2e/pty_session.h"
#include "terminal/drawing/terminal_output.h"
#include "terminal/link/terminal_way_out.h"

namespace {

using namespace ptyscreen;

// The highlighted menu item (1-4), checking the colours of every item.
int Highlighted(const PtySession& session) {
  int highlighted = 0;
  for (int item = 1; item <= 4; ++item) {
    const int row = 16 + item;
    if (session.Background(row, 26) == kCyan) {
      EXPECT_EQ(session.Background(row, 53), kCyan);
      EXPECT_EQ(session.Foreground(row, 31), kWhite) << session.Screen();
      highlighted = highlighted == 0 ? item : -1;
    } else {
      EXPECT_EQ(session.Background(row, 26), kBlack);
      EXPECT_EQ(session.Foreground(row, 38), kDarkGrey) << "item " << item;
    }
  }
  return highlighted;
}

bool WaitForMenu(PtySession& session) {
  const bool shown = session.WaitForText(kKeyHelp, 10000);
  session.Settle(300);  // the fade-in ends
  return shown;
}

// What gives back the emulated terminal: libvterm answers the start-up
// questions with its cursor style (a blinking block) and without a palette
// or synchronized output; where the answers came too late for the program,
// the cursor style was left alone.
std::string ResetBytes(bool answered = true) {
  TerminalFeatures features;
  features.userCursorStyle = answered ? 1 : -1;
  return TerminalResetBytes(features);
}

// Every way out but the sign-off's own leaves the cursor below the picture
// after the resets.
bool EndsGivingBack(std::string_view output) {
  if (output.ends_with(BelowPictureBytes(25))) output.remove_suffix(BelowPictureBytes(25).size());
  return output.ends_with(ResetBytes(true)) || output.ends_with(ResetBytes(false));
}

// After the program ended: the modes it found, and the resets last in its output.
void ExpectTerminalGivenBack(const PtySession& session) {
  EXPECT_TRUE(SameModes(session.ModesNow(), session.ModesAtStart()));
  EXPECT_TRUE(EndsGivingBack(session.Output()));
  EXPECT_TRUE(session.CursorVisible());
}

TEST(MainMenuE2e, MovesTheBarIgnoresCtrlCAndQuitsCleanly) {
  PtySession session;
  ASSERT_TRUE(WaitForMenu(session)) << session.Screen();
  EXPECT_NE(session.Output().find("\x1b[?2004h"), std::string::npos) << "bracketed paste is on";
  EXPECT_EQ(session.Text(17, 26, 53), "     artist application     ");
  EXPECT_EQ(session.Text(20, 26, 53), "            quit            ");
  EXPECT_EQ(Highlighted(session), 1);
  EXPECT_FALSE(session.CursorVisible());
  EXPECT_EQ(session.CursorShape(), 2) << "an underline cursor while the program runs";
  EXPECT_EQ(session.ModesNow().c_lflag & (ICANON | ECHO | ISIG), 0u);

  session.Send(ptykeys::kDown);
  ASSERT_TRUE(session.WaitFor([&] { return session.Background(18, 26) == kCyan; })) << session.Screen();
  EXPECT_EQ(Highlighted(session), 2);

  // Ctrl-C is a key the menu ignores, and a paste never presses Enter.
  session.Send("\x03");
  session.Send("\x1b[200~\r\x1b[A\r\n\x1b[201~");
  session.Settle(200);
  EXPECT_FALSE(session.WaitExit(100).has_value());
  EXPECT_EQ(Highlighted(session), 2);

  session.Send(ptykeys::kUp);
  session.Send(ptykeys::kUp);
  ASSERT_TRUE(session.WaitFor([&] { return session.Background(20, 26) == kCyan; })) << session.Screen();
  session.Send(ptykeys::kEnter);
  const auto end = session.WaitExit(10000);
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 0);
  EXPECT_EQ(session.CursorRow(), 9);
  EXPECT_EQ(session.CursorColumn(), 1);
  EXPECT_NE(session.CursorShape(), 2) << "the user's cursor shape is back";
  ExpectTerminalGivenBack(session);
}

TEST(MainMenuE2e, EscQuitsAfterTheEscapeTimeout) {
  PtySession session;
  ASSERT_TRUE(WaitForMenu(session)) << session.Screen();
  session.Send(ptykeys::kEsc);
  const auto end = session.WaitExit(10000);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 0);
  ExpectTerminalGivenBack(session);
}

TEST(MainMenuE2e, KeysInABurstAndInPiecesAllArrive) {
  PtySession session;
  ASSERT_TRUE(WaitForMenu(session)) << session.Screen();
  session.Send("\x1b[B\x1b[B\x1bOB");  // typed faster than the menu repaints
  ASSERT_TRUE(session.WaitFor([&] { return session.Background(20, 26) == kCyan; })) << session.Screen();
  // An Up arrow cut in two by a slow link is still an Up arrow, not Esc.
  session.Send("\x1b");
  usleep(15000);
  session.Send("[A");
  ASSERT_TRUE(session.WaitFor([&] { return session.Background(19, 26) == kCyan; })) << session.Screen();
  EXPECT_EQ(Highlighted(session), 3);
  EXPECT_FALSE(session.WaitExit(200).has_value());
}

// Keys typed before the program has set raw mode pass the line discipline,
// which turns Enter's CR into LF: the Enter still chooses the menu item.
TEST(MainMenuE2e, KeysTypedBeforeStartUpReachTheMenu) {
  PtyOptions options;
  options.typeAhead = "\x1b[B\r";
  PtySession session(options);
  ASSERT_TRUE(session.WaitFor([&] { return session.Text(8, 62, 79) == "SysOp General Info"; }, 15000))
      << session.Screen();
  EXPECT_FALSE(session.WaitExit(100).has_value());
}

class EndSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndSignal, FromOutsideGivesTheTerminalBack) {
  // A crash signal would leave a core file behind.
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  PtySession session;
  ASSERT_TRUE(WaitForMenu(session)) << session.Screen();
  session.Signal(GetParam());
  const auto end = session.WaitExit(10000);
  ASSERT_TRUE(end.has_value());
  EXPECT_FALSE(end->exited);
  EXPECT_EQ(end->status, GetParam());
  ExpectTerminalGivenBack(session);
}

// Every signal whose default action ends the process: the end signals, the
// crash signals, and all the others a process can be sent.
INSTANTIATE_TEST_SUITE_P(Signals, EndSignal,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE,
                                           SIGILL, SIGTRAP, SIGSYS, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                           SIGXCPU, SIGPWR, SIGSTKFLT, SIGIO, SIGRTMIN, SIGRTMIN + 7, SIGRTMAX),
                         [](const auto& info) {
                           const char* name = sigabbrev_np(info.param);
                           return name != nullptr ? std::string(name) : "RT" + std::to_string(info.param);
                         });

TEST(MainMenuE2e, RunsIn80x24WithoutRow25) {
  PtyOptions options;
  options.rows = 24;
  PtySession session(options);
  ASSERT_TRUE(WaitForMenu(session)) << session.Screen();
  EXPECT_EQ(Highlighted(session), 1);
  EXPECT_EQ(session.Row(24), std::string(80, ' '));
  session.Send(ptykeys::kEsc);
  const auto end = session.WaitExit(10000);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 0);
}

TEST(MainMenuE2e, SmallTerminalShowsANoticeAndTheScreenComesBackWhole) {
  PtySession session;
  ASSERT_TRUE(WaitForMenu(session)) << session.Screen();
  session.Resize(20, 70);
  ASSERT_TRUE(session.WaitForText("at least 80 x 24")) << session.Screen();
  session.Resize(25, 80);
  ASSERT_TRUE(session.WaitForText(kKeyHelp)) << session.Screen();
  session.Settle();
  EXPECT_EQ(Highlighted(session), 1);
  EXPECT_EQ(session.Text(17, 26, 53), "     artist application     ");
}

// Keys typed while the notice shows wait: nothing acts unseen, and once the
// screen is back they act in order.
TEST(MainMenuE2e, KeysWaitWhileTheTerminalIsTooSmall) {
  PtySession session;
  ASSERT_TRUE(WaitForMenu(session)) << session.Screen();
  session.Resize(25, 79);
  ASSERT_TRUE(session.WaitForText("at least 80 x 24")) << session.Screen();
  session.Send(ptykeys::kDown);
  session.Send(ptykeys::kEnter);
  session.Settle(1500);
  EXPECT_NE(session.Screen().find("at least 80 x 24"), std::string::npos) << session.Screen();
  const size_t resized = session.Output().size();
  session.Resize(25, 80);
  ASSERT_TRUE(session.WaitForText("SysOp General Info", 10000)) << session.Screen();
  // The menu came back first: the keys had not acted behind the notice.
  EXPECT_NE(session.Output().find("enter to accept", resized), std::string::npos);
}

TEST(MainMenuE2e, SigtstpGivesTheTerminalBackAndSigcontTakesItAgain) {
  PtySession session;
  ASSERT_TRUE(WaitForMenu(session)) << session.Screen();
  const size_t before = session.Output().size();
  const auto since = [&](std::string_view bytes) {
    return session.Output().find(bytes, before) != std::string::npos;
  };
  session.Signal(SIGTSTP);
  ASSERT_TRUE(session.WaitFor([&] { return since(ResetBytes(true)) || since(ResetBytes(false)); }));
  // SIGCONT drops a stop still pending, so it is sent only once the stop was seen.
  session.Signal(SIGCONT);
  ASSERT_TRUE(session.WaitFor([&] { return since("\x1b[2J"); })) << "repainted whole";
  session.Settle();
  EXPECT_EQ(session.ModesNow().c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_FALSE(session.CursorVisible());
  EXPECT_EQ(Highlighted(session), 1);
  session.Send(ptykeys::kEsc);
  ASSERT_TRUE(session.WaitExit(10000).has_value());
  ExpectTerminalGivenBack(session);
}

TEST(MainMenuE2e, WithoutATerminalSaysSoAndDrawsNothing) {
  for (bool inputIsTerminal : {false, true}) {
    const PlainRun run = RunPlain({}, inputIsTerminal);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.errors.find("must both be a terminal"), std::string::npos) << run.errors;
  }
}

}  // namespace
