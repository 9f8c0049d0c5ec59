// The door's test tools on a small telnet echo server behind socat: driven
// by the test peer, and by the real telnet client in a pseudo-terminal.
#include <gtest/gtest.h>

#include "e2e/pty_session.h"
#include "e2e/socat_door.h"
#include "support/telnet_peer.h"

namespace {

// The echo server's line once every option is agreed: binary and suppress-go-ahead in both
// directions, echo from the server.
constexpr const char* kAllAgreed = "agreed binary out 1 in 1 echo 1 sga out 1 in 1";

TEST(TelnetTools, PeerAgreesTypesAndAnswersOnAnInheritedDescriptor) {
  SocatDoorOptions door;
  door.program = KVR_TELNET_ECHO_SERVER;
  // The connection reaches the server as descriptor 3, and the server is told that number.
  door.arguments = {"3"};
  door.descriptor = 3;
  SocatDoor server(door);
  TelnetPeer peer;
  ASSERT_TRUE(peer.Connect(server.Port())) << server.ErrorOutput();
  ASSERT_TRUE(peer.WaitForText("telnet echo ready")) << peer.Screen() << server.ErrorOutput();
  EXPECT_TRUE(peer.Agreement().serverBinary && peer.Agreement().serverEcho && peer.Agreement().serverSga &&
              peer.Agreement().clientBinary && peer.Agreement().clientSga);

  // 0xFF both ways; Enter as CR NUL is one Enter.
  peer.SendKeys("A\xff" "B\r");
  // The server answers with one hex pair per byte, so "41 FF 42" shows that 0xFF arrived as a
  // single data byte and that CR ended the line.
  ASSERT_TRUE(peer.WaitForText("got 41 FF 42")) << peer.Screen();
  EXPECT_TRUE(peer.WaitForText(kAllAgreed)) << peer.Screen();
  EXPECT_NE(peer.Data().find("A\xff" "B"), std::string::npos);
  EXPECT_EQ(peer.Row(1).substr(0, 20), "telnet echo ready   ");

  // The echoed query reaches the peer's terminal, whose answer goes back.
  peer.SendKeys("\x1b[6n");
  // The echoed cursor position query makes the peer's terminal send its report, which ends in R.
  // The wait looks for the query followed by such an answer.
  ASSERT_TRUE(peer.WaitFor([&] {
    const size_t answer = peer.Data().find("\x1b[6n\x1b[");
    return answer != std::string::npos && peer.Data().find('R', answer) != std::string::npos;
  })) << peer.Screen();
  peer.SendKeys("\r");
  // The server's hex of that line begins with the query's own four bytes, then the answer's ESC [.
  EXPECT_TRUE(peer.WaitForText("got 1B 5B 36 6E 1B 5B")) << peer.Screen();

  peer.SendKeys("quit\r");
  const auto end = server.WaitExit();
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->exited);
  // The echo server's exit status after quit.
  EXPECT_EQ(end->status, 5);
}

TEST(TelnetTools, SlowPeerWithCrLfOnStandardInputAndOutputThenALostCarrier) {
  SocatDoorOptions door;
  door.program = KVR_TELNET_ECHO_SERVER;
  SocatDoor server(door);
  TelnetPeerOptions options;
  options.enter = PeerEnter::kCrLf;
  // 2400 bytes per second, with CR LF sent for each Enter.
  options.bytesPerSecond = 2400;
  TelnetPeer peer(options);
  ASSERT_TRUE(peer.Connect(server.Port())) << server.ErrorOutput();
  ASSERT_TRUE(peer.WaitForText("telnet echo ready")) << peer.Screen() << server.ErrorOutput();

  // The LF of the first Enter is no key of the next line.
  peer.SendKeys("x\r");
  peer.SendKeys("y\r");
  // "got 79" is the y line; "got 78" must show that x was reported on its own line, not joined
  // with an LF.
  ASSERT_TRUE(peer.WaitForText("got 79")) << peer.Screen();
  EXPECT_NE(peer.Screen().find("got 78"), std::string::npos) << peer.Screen();

  // Reset drops the connection abruptly; the server sees the reset and exits with status 3.
  peer.Reset();
  const auto end = server.WaitExit();
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 3);
  EXPECT_NE(server.ErrorOutput().find("Connection reset by peer"), std::string::npos) << server.ErrorOutput();
}

TEST(TelnetTools, RealTelnetClientNegotiatesAndPassesFFBothWays) {
  SocatDoorOptions door;
  door.program = KVR_TELNET_ECHO_SERVER;
  SocatDoor server(door);
  ASSERT_NE(server.Port(), 0);
  PtyOptions options;
  options.program = "/usr/bin/telnet";
  options.arguments = {"127.0.0.1", std::to_string(server.Port())};
  options.cp437Output = true;
  PtySession client(options);
  ASSERT_TRUE(client.WaitForText("telnet echo ready")) << client.Screen() << server.ErrorOutput();

  client.Send("A\xff" "B\r");
  ASSERT_TRUE(client.WaitForText("got 41 FF 42")) << client.Screen();
  EXPECT_TRUE(client.WaitForText(kAllAgreed)) << client.Screen();
  EXPECT_NE(client.Output().find("A\xff" "B"), std::string::npos);

  client.Send("quit\r");
  const auto end = server.WaitExit();
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 5);
  // The client ends once the server has closed the connection.
  EXPECT_TRUE(client.WaitExit().has_value()) << client.Screen();
}

}  // namespace
