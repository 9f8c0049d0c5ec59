/*
 * Tests the session token helpers and the handover channel. New tokens must pass
 * WellFormedSessionToken, differ over a thousand draws, and compare equal by hash only when their
 * text matches; ReadOfferedProtocols splits the protocol header into a page flag and a token, and
 * the wire carries a token both ways. The handover test passes a pipe end and its request across
 * the channel, then checks that both sides notice the channel closing.
 */
#include "web/session_token.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>

#include "web/connection_handover.h"
#include "web/wire.h"

namespace {

TEST(SessionToken, NewTokensAreWellFormedAndNeverRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string token = NewSessionToken();
    ASSERT_TRUE(WellFormedSessionToken(token)) << token;
    EXPECT_TRUE(seen.insert(token).second) << "a token came twice: " << token;
  }
}

TEST(SessionToken, OnlyTheSameTokenHasTheSameHash) {
  const std::string token = NewSessionToken();
  std::string oneDigitOff = token;
  // Setting the last character to '1' if it was '0' and to '0' otherwise always yields a token
  // that differs in exactly one place.
  oneDigitOff.back() = oneDigitOff.back() == '0' ? '1' : '0';
  EXPECT_TRUE(SameSessionTokenHash(HashSessionToken(token), HashSessionToken(std::string(token))));
  EXPECT_FALSE(SameSessionTokenHash(HashSessionToken(token), HashSessionToken(oneDigitOff)));
  EXPECT_FALSE(SameSessionTokenHash(HashSessionToken(token), HashSessionToken(NewSessionToken())));
}

TEST(SessionToken, TheOfferedProtocolsNameThePageAndAWellFormedTokenOnly) {
  // A well-formed token here is 64 lower-case hex digits; the cases vary that length and alphabet
  // by one.
  const std::string token(64, 'a');
  struct Case {
    std::string header;
    bool page;
    std::string token;
  };
  // Items are split on commas and trimmed of spaces; a bare "kvr" sets page, and "kvr." followed
  // by a well-formed token sets token, while an item with a blank inside or a near miss such as
  // "kvrx" counts as neither.
  const Case cases[] = {
      {"", false, ""},
      {"kvr", true, ""},
      {"kvr, kvr." + token, true, token},
      {"kvr.\t" + token + ",kvr", true, ""},                 // blank inside the item
      {" kvr , kvr." + token + " ", true, token},
      {"kvr, kvr." + token.substr(1), true, ""},             // one digit short
      {"kvr, kvr." + token + "0", true, ""},                 // one digit long
      {"kvr, kvr." + std::string(63, 'a') + "A", true, ""},  // not lower-case hex
      {"kvr, kvr." + std::string(63, 'a') + "g", true, ""},
      {"kvrx, xkvr." + token, false, ""},
      {"chat, superchat", false, ""},
  };
  for (const Case& c : cases) {
    const OfferedProtocols offered = ReadOfferedProtocols(c.header);
    EXPECT_EQ(offered.page, c.page) << c.header;
    EXPECT_EQ(offered.token, c.token) << c.header;
  }
}

TEST(SessionToken, TheWireCarriesAWellFormedTokenOnly) {
  const std::string token = NewSessionToken();
  const std::string message = wire::EncodeSessionToken(token);
  EXPECT_EQ(message[0], wire::kSessionToken);
  EXPECT_EQ(wire::DecodeSessionToken(message), token);
  // Dropping the last byte leaves the token one digit short, and an END message has the wrong
  // type; both decode to nullopt.
  EXPECT_EQ(wire::DecodeSessionToken(message.substr(0, message.size() - 1)), std::nullopt);
  EXPECT_EQ(wire::DecodeSessionToken(wire::EncodeEnd(wire::EndHow::kIdle)), std::nullopt);
}

// The server hands a connection over with its request; the session gets
// both, or learns that the server is gone.
TEST(ConnectionHandover, AConnectionArrivesWithItsRequestAndAClosedChannelIsSaid) {
  int channel[2];
  ASSERT_TRUE(NewHandoverChannel(channel));
  int connection[2];
  ASSERT_EQ(pipe(connection), 0);
  // With nothing waiting, the take returns at once with fd -1.
  EXPECT_EQ(TakeHandedConnection(channel[1]).fd, -1) << "nothing waiting yet";
  const std::string request = "GET /session HTTP/1.1\r\nHost: here\r\n\r\n";
  ASSERT_TRUE(HandOver(channel[0], connection[1], request));
  // Closing the original write end before the take shows that the handed descriptor stands on its
  // own: the write below still reaches connection[0].
  close(connection[1]);
  HandedConnection handed = TakeHandedConnection(channel[1]);
  ASSERT_GE(handed.fd, 0);
  EXPECT_EQ(handed.request, request);
  ASSERT_EQ(write(handed.fd, "x", 1), 1) << "the same connection";
  char byte = 0;
  EXPECT_EQ(read(connection[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'x');
  close(handed.fd);
  close(channel[0]);
  // Once the sending end is closed, the take reports channelClosed, and a HandOver on the
  // remaining end fails.
  EXPECT_TRUE(TakeHandedConnection(channel[1]).channelClosed);
  EXPECT_FALSE(HandOver(channel[1], connection[0], request)) << "nobody at the other end";
  close(channel[1]);
  close(connection[0]);
}

}  // namespace
