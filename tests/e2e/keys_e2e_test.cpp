// Typing into the board application in a real terminal that answers every
// frame's status report: letters code page 437 lacks, and a paste whose end
// never comes; and over telnet, a key cut in two packets far apart.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "e2e/board_application.h"
#include "e2e/drop_file.h"
#include "e2e/pty_session.h"
#include "e2e/socat_door.h"
#include "support/telnet_peer.h"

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

// A door's caller is across a network: the program waits for the rest of
// a key as long as a link's packets may be apart, and Esc still acts.
TEST(KeysE2e, OverTelnetAKeyCutInTwoStaysTheKey) {
  ScratchDirectory dropDirectory, workDirectory;
  SocatDoorOptions options;
  options.arguments = {"--door", WriteDropFile(dropDirectory.path, {}).string()};
  options.descriptor = 3;  // the caller's socket, as the drop file says
  options.workingDirectory = workDirectory.path.string();
  SocatDoor door(options);
  TelnetPeer peer;
  ASSERT_TRUE(peer.Connect(door.Port())) << door.ErrorOutput();
  ASSERT_TRUE(peer.WaitForText("board application", 20000)) << peer.Screen() << door.ErrorOutput();
  peer.Settle();
  peer.Send(ptykeys::kDown);
  peer.Send(ptykeys::kEnter);
  ASSERT_TRUE(peer.WaitForText("SysOp General Info", 20000)) << peer.Screen();
  ASSERT_TRUE(peer.WaitFor([&] { return peer.CursorRow() == 10; }, 20000)) << peer.Screen();
  peer.Settle();

  peer.SendRaw("\x1b");
  usleep(400000);
  peer.SendRaw("[B");
  ASSERT_TRUE(peer.WaitFor([&] { return peer.CursorRow() == 11; })) << peer.Screen();
  peer.Settle();
  EXPECT_NE(peer.Screen().find("SysOp General Info"), std::string::npos) << peer.Screen();

  // A lone Esc leaves the form, once the wait is over.
  peer.SendRaw("\x1b");
  ASSERT_TRUE(peer.WaitFor([&] { return peer.Screen().find("SysOp General Info") == std::string::npos; }, 5000))
      << peer.Screen();
}

}  // namespace
