// Typing into the board application in a real terminal that answers every
// frame's status report: letters code page 437 lacks, and a paste whose end
// never comes.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/pty_session.h"

namespace {

bool OpenBoardForm(PtySession& session) {
  if (!session.WaitForText("board application")) return false;
  session.Settle();
  session.Send(ptykeys::kDown);
  session.Send(ptykeys::kEnter);
  if (!session.WaitFor([&] { return session.Text(8, 1, 8) == "Page 1/4"; })) return false;
  session.Settle();
  return session.CursorRow() == 10;
}

TEST(KeysE2e, LettersFoldAndOneWithNoFormRingsTheBell) {
  PtySession session;
  ASSERT_TRUE(OpenBoardForm(session)) << session.Screen();
  const size_t before = session.Output().size();
  session.Send("São Łódź");
  ASSERT_TRUE(session.WaitFor([&] { return session.Text(10, 19, 27) == "[Sao Lódz"; })) << session.Screen();
  session.Settle();
  EXPECT_EQ(session.Output().find('\a', before), std::string::npos);
  session.Send("\xE6\x97\xA5!");  // a CJK character, then "!"
  ASSERT_TRUE(session.WaitFor([&] { return session.Text(10, 19, 28) == "[Sao Lódz!"; })) << session.Screen();
  EXPECT_EQ(std::count(session.Output().begin() + static_cast<std::ptrdiff_t>(before), session.Output().end(), '\a'),
            1);
}

TEST(KeysE2e, PasteWithoutItsEndTakesNoAnswersAndEndsWithinASecond) {
  PtySession session;
  ASSERT_TRUE(OpenBoardForm(session)) << session.Screen();
  session.Send("\x1b[200~ab");
  ASSERT_TRUE(session.WaitFor([&] { return session.Text(10, 19, 22) == "[ab."; })) << session.Screen();
  // Each frame of the fade-ins asked for a status report, and the terminal
  // answered it inside the paste; a second after the text the paste is over.
  session.Pump(1300);
  session.Send(ptykeys::kDown);
  ASSERT_TRUE(session.WaitFor([&] { return session.CursorRow() == 11; }, 1000)) << session.Screen();
  session.Settle();
  EXPECT_EQ(session.Text(10, 19, 24), "[ab...");
  EXPECT_EQ(session.Text(11, 19, 21), "[..");
}

}  // namespace
