#include "door/door_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "platform/keys.h"
#include "terminal/drawing/terminal_output.h"
#include "terminal/input/key_decoder.h"

namespace {

using namespace telnet;

std::string B(std::initializer_list<int> bytes) {
  std::string text;
  for (const int byte : bytes) text += static_cast<char>(byte);
  return text;
}

constexpr int64_t kMinute = 60 * 1000000LL;

TEST(DoorClock, TheMinutesAndTheIdleLimitEndTheSession) {
  DoorSession session = StartDoorSession(true, 15, 1000);
  EXPECT_EQ(DoorDeadline(session), 1000 + 10 * kMinute);
  EXPECT_EQ(DoorEnded(session, 1000 + 10 * kMinute - 1), DoorEnd::kNone);
  EXPECT_EQ(DoorEnded(session, 1000 + 10 * kMinute), DoorEnd::kIdle);

  // A key puts the idle limit off; the minutes stay.
  DoorKeyPressed(session, 1000 + 9 * kMinute);
  EXPECT_EQ(DoorDeadline(session), 1000 + 15 * kMinute);
  EXPECT_EQ(DoorEnded(session, 1000 + 15 * kMinute - 1), DoorEnd::kNone);
  EXPECT_EQ(DoorEnded(session, 1000 + 15 * kMinute), DoorEnd::kTimeUp);

  // No minutes left: over at once.
  EXPECT_EQ(DoorEnded(StartDoorSession(false, 0, 5), 5), DoorEnd::kTimeUp);
}

TEST(DoorClock, TheEndIsSaidOnTheGivenRowInPlainAnsi) {
  EXPECT_EQ(DoorEndLine(DoorEnd::kTimeUp, 25, false),
            "\x1b[25;1H\x1b[0;1;37;40m\x1b[KYour time on the board is up. The unfinished application was not "
            "saved.\x1b[0m");
  EXPECT_EQ(DoorEndLine(DoorEnd::kIdle, 24, false),
            "\x1b[24;1H\x1b[0;1;37;40m\x1b[KNo key for too long. The unfinished application was not saved.\x1b[0m");
  // On the closing screens the file is already written.
  EXPECT_EQ(DoorEndLine(DoorEnd::kIdle, 25, true),
            "\x1b[25;1H\x1b[0;1;37;40m\x1b[KNo key for too long. Your application was saved. Goodbye!\x1b[0m");
}

// What the key decoder makes of a caller's bytes after the door's telnet.
struct DoorInput {
  std::vector<std::string> keys;
  std::string replies;
};

DoorInput Decode(const std::vector<std::string_view>& pieces) {
  DoorSession session = StartDoorSession(true, 60, 0);
  DoorOpening(session);
  KeyDecoder decoder;
  decoder.cp437Input = true;
  DoorInput input;
  for (const std::string_view piece : pieces) {
    std::string data;
    DoorReceive(session, piece, data, input.replies);
    DecodeKeyBytes(decoder, data, 0, input.keys);
  }
  ExpireKeyBytes(decoder, kMinute, input.keys);
  return input;
}

// Keys with commands of every kind between and inside them: an arrow key
// split by a NOP, a subnegotiation, a refused option, a code page 437
// letter, 0xFF typed (IAC IAC) and Enter as CR NUL and as CR LF. However
// the stream is cut, the keys and the replies are the same.
TEST(DoorInput, CommandsNeverBecomeKeysWhereverTheStreamIsCut) {
  const std::string stream = B({kIac, kDo, kBinary, 0x1b, '[', kIac, kNop, 'B', 'a', kIac, kSb, 24, 0, 'v', 't',
                                kIac, kSe, 0x84, kIac, kIac, kIac, kDo, 99, '\r', 0, 'b', kIac, kWill, 35, '\r',
                                '\n', kIac, kSb, 31, 0, 80, 0, 25, kIac, kSe});
  const std::vector<std::string> keys = {keys::kDown, "a", "\x84", "\xff", keys::kEnter, "b", keys::kEnter};
  const std::string replies = B({kIac, kWont, 99, kIac, kDont, 35});

  const DoorInput whole = Decode({stream});
  EXPECT_EQ(whole.keys, keys);
  EXPECT_EQ(whole.replies, replies);
  const std::string_view view = stream;
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    const DoorInput two = Decode({view.substr(0, cut), view.substr(cut)});
    EXPECT_EQ(two.keys, keys) << "cut at " << cut;
    EXPECT_EQ(two.replies, replies) << "cut at " << cut;
  }
  std::vector<std::string_view> bytes;
  for (size_t i = 0; i < view.size(); ++i) bytes.push_back(view.substr(i, 1));
  EXPECT_EQ(Decode(bytes).keys, keys);
}

// The byte 0xFF in the output (code page 437's non-breaking blank) is
// doubled on the wire so that the caller's telnet reads one 0xFF; until
// binary is agreed a CR goes out as CR NUL. Without telnet the bytes pass
// as they are.
TEST(DoorOutput, TheByteFFIsDoubledOnTheWire) {
  const std::string bytes = "\x1b[5;10H\xff\x1b[0m";
  DoorSession session = StartDoorSession(true, 60, 0);
  DoorOpening(session);
  EXPECT_EQ(DoorWire(session, "a\rb"), std::string("a\r\0b", 4)) << "binary not yet agreed";
  std::string data, replies;
  DoorReceive(session, B({kIac, kDo, kBinary}), data, replies);
  const std::string wire = DoorWire(session, bytes);
  EXPECT_EQ(std::count(wire.begin(), wire.end(), '\xff'), 2);
  EXPECT_NE(wire.find("\xff\xff"), std::string::npos);
  std::string undoubled;
  for (size_t i = 0; i < wire.size(); ++i) {
    undoubled += wire[i];
    if (wire[i] == '\xff') ++i;
  }
  EXPECT_EQ(undoubled, bytes);

  EXPECT_EQ(DoorWire(StartDoorSession(false, 60, 0), "\xff\r"), "\xff\r");
}

}  // namespace
