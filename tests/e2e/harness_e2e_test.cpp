// The harness itself, on an ordinary program: what it writes shows on the
// emulated screen, keys reach it, and its end is seen.
#include <gtest/gtest.h>

#include "e2e/pty_session.h"

namespace {

TEST(PtySession, ShowsWhatAProgramWritesAndSeesItsEnd) {
  PtyOptions options;
  options.program = "/bin/sh";
  PtySession session(options);
  session.Send("printf '\\033[1;1H\\033[38;2;255;85;85mhello'; read x; exit 3\r");
  ASSERT_TRUE(session.WaitFor([&] { return session.Text(1, 1, 5) == "hello"; })) << session.Screen();
  EXPECT_EQ(session.Foreground(1, 1), (PtyColour{255, 85, 85}));
  session.Send("\r");
  const auto end = session.WaitExit();
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 3);
}

}  // namespace
