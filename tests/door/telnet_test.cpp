/*
 * Tests the telnet layer from its test entry points. TelnetOpening's offers, TelnetReceiveBytes
 * splitting a caller's stream into data, replies and option states, window size reports,
 * TelnetEncode's wire form, and the cap on an unterminated subnegotiation are each checked. Most
 * checks are parameter suites. Each receive case is replayed whole, cut at every point into two
 * reads, and byte by byte, so the parser's state must carry across reads. Agreed folds the five
 * option states into one value that a case compares with ==.
 */
#include "door/telnet.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using namespace telnet;
using O = TelnetOption;

// Builds a byte string from ints so that telnet command constants and NUL bytes can be listed
// inline; each int is cast to char, so 0xFF becomes the single byte 0xFF.
std::string B(std::initializer_list<int> bytes) {
  std::string text;
  for (const int byte : bytes) text += static_cast<char>(byte);
  return text;
}

// What was agreed, in one comparable value: binary out and in, echo, SGA out and in.
struct Agreed {
  // The field order here is the order that AgreedOf fills, PrintTo prints and the
  // brace-initialised cases below list.
  O binaryOut, binaryIn, echo, sgaOut, sgaIn;
  friend bool operator==(const Agreed&, const Agreed&) = default;
};

Agreed AgreedOf(const TelnetState& state) {
  return {state.binaryOut, state.binaryIn, state.echo, state.sgaOut, state.sgaIn};
}

// gtest calls this to print an Agreed in a failure message; the five states appear as ints in
// field order.
void PrintTo(const Agreed& a, std::ostream* os) {
  for (const O o : {a.binaryOut, a.binaryIn, a.echo, a.sgaOut, a.sgaIn}) *os << static_cast<int>(o) << ' ';
}

const Agreed kNothing{O::kNo, O::kNo, O::kNo, O::kNo, O::kNo};
// The state TelnetOpening leaves behind (checked by the opening test), so an opened case that
// negotiates nothing expects this.
const Agreed kOffered{O::kAsked, O::kAsked, O::kAsked, O::kAsked, O::kAsked};
const Agreed kAll{O::kYes, O::kYes, O::kYes, O::kYes, O::kYes};

TEST(Telnet, OpeningOffersBinaryEchoAndSuppressGoAheadAndAsksTheWindowSize) {
  TelnetState state;
  // Byte-exact: binary both ways, our echo, suppress-go-ahead both ways, then a request for the
  // client's window size.
  EXPECT_EQ(TelnetOpening(state), B({kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kEcho, kIac, kWill,
                                     kSuppressGoAhead, kIac, kDo, kSuppressGoAhead, kIac, kDo, kNaws}));
  EXPECT_EQ(state.naws, O::kAsked);
  EXPECT_EQ(AgreedOf(state), kOffered);
  EXPECT_EQ(TelnetOpening(state), "") << "offers go out once";
}

// One receive case: input fed after an optional opening, and the data, replies and option states
// it must yield. The name serves both as the gtest case name and as its printed form.
struct ReceiveCase {
  const char* name;
  bool opened;  // the opening went out before
  std::string input;
  std::string data;
  std::string replies;
  Agreed agreed;
};

void PrintTo(const ReceiveCase& c, std::ostream* os) { *os << c.name; }

struct Received {
  std::string data, replies;
  Agreed agreed;
};

// With opened set, the opening bytes are discarded but the offers stay kAsked, so a client's
// agreement to them needs no reply.
TelnetState Start(bool opened) {
  TelnetState state;
  if (opened) TelnetOpening(state);
  return state;
}

// Feeds the input in the given pieces.
Received Receive(const ReceiveCase& c, const std::vector<std::string_view>& pieces) {
  TelnetState state = Start(c.opened);
  Received got;
  // Data and replies are appended across pieces, so the result is the same however the input was
  // split.
  for (const std::string_view piece : pieces) TelnetReceiveBytes(state, piece, got.data, got.replies);
  got.agreed = AgreedOf(state);
  EXPECT_EQ(state.receive, TelnetReceive::kData) << "a whole command leaves nothing pending";
  return got;
}

class TelnetReceiving : public ::testing::TestWithParam<ReceiveCase> {};

TEST_P(TelnetReceiving, InOneRead) {
  const ReceiveCase& c = GetParam();
  const Received got = Receive(c, {c.input});
  EXPECT_EQ(got.data, c.data);
  EXPECT_EQ(got.replies, c.replies);
  EXPECT_EQ(got.agreed, c.agreed);
}

// Cuts run from 1 to size-1 so neither read is empty. The byte-by-byte pass checks data and
// replies but not the option states.
TEST_P(TelnetReceiving, CutBetweenTwoReadsAnywhereOrByteByByte) {
  const ReceiveCase& c = GetParam();
  const std::string_view input = c.input;
  for (size_t cut = 1; cut < input.size(); ++cut) {
    const Received got = Receive(c, {input.substr(0, cut), input.substr(cut)});
    EXPECT_EQ(got.data, c.data) << "cut at " << cut;
    EXPECT_EQ(got.replies, c.replies) << "cut at " << cut;
    EXPECT_EQ(got.agreed, c.agreed) << "cut at " << cut;
  }
  std::vector<std::string_view> bytes;
  for (size_t i = 0; i < input.size(); ++i) bytes.push_back(input.substr(i, 1));
  const Received got = Receive(c, bytes);
  EXPECT_EQ(got.data, c.data);
  EXPECT_EQ(got.replies, c.replies);
}

// CrNul and CrLf each collapse to one CR, even across a NOP, but a lone CR, LF or NUL stays. A
// command inside a subnegotiation ends it and is acted on: DO ECHO moves echo from kAsked to kYes
// without a reply.
INSTANTIATE_TEST_SUITE_P(
    Data, TelnetReceiving,
    ::testing::Values(
        ReceiveCase{"PlainBytes", true, "ab\x1b[A\x80", "ab\x1b[A\x80", "", kOffered},
        ReceiveCase{"IacIacIsOneFFByte", true, B({'a', kIac, kIac, 'b', kIac, kIac}), B({'a', 0xFF, 'b', 0xFF}), "",
                    kOffered},
        ReceiveCase{"TwoByteCommandsDropped", true, B({'a', kIac, kNop, 'b', kIac, kAyt, kIac, kGa, 'c', kIac, 242}),
                    "abc", "", kOffered},
        ReceiveCase{"StraySeDropped", true, B({kIac, kSe, 'a'}), "a", "", kOffered},
        ReceiveCase{"SubnegotiationSwallowed", true,
                    B({'a', kIac, kSb, 24, 0, 'x', 't', 'e', 'r', 'm', kIac, kSe, 'b'}), "ab", "", kOffered},
        ReceiveCase{"SubnegotiationWithEscapedFF", true, B({kIac, kSb, 31, kIac, kIac, 0, 80, kIac, kSe, 'x'}), "x",
                    "", kOffered},
        ReceiveCase{"SubnegotiationCutShortByACommand", true, B({kIac, kSb, 24, 1, kIac, kDo, kEcho, 'x'}), "x", "",
                    Agreed{O::kAsked, O::kAsked, O::kYes, O::kAsked, O::kAsked}},
        ReceiveCase{"CrNulIsOneCr", true, B({'a', '\r', 0, 'b'}), "a\rb", "", kOffered},
        ReceiveCase{"CrLfIsOneCr", true, "a\r\nb", "a\rb", "", kOffered},
        ReceiveCase{"CrAcrossACommand", true, B({'\r', kIac, kNop, '\n', 'x'}), "\rx", "", kOffered},
        ReceiveCase{"LoneCrLfAndNulStay", true, B({'\r', '\r', 0, '\n', 0}), B({'\r', '\r', '\n', 0}), "",
                    kOffered}),
    [](const auto& info) { return std::string(info.param.name); });

// Without an opening, the first DO ECHO and WILL BINARY each get one agreeing reply and the
// repeats get none. After the opening, binaryOut goes DO to kYes silently, DONT to kNo with WONT,
// a second DONT silently, then DO back with WILL. The client's WILL ECHO is refused with DONT
// while our echo offer stays kAsked.
INSTANTIATE_TEST_SUITE_P(
    Negotiation, TelnetReceiving,
    ::testing::Values(
        ReceiveCase{"ClientAcceptsEveryOffer", true,
                    B({kIac, kDo, kBinary, kIac, kWill, kBinary, kIac, kDo, kEcho, kIac, kDo, kSuppressGoAhead, kIac,
                       kWill, kSuppressGoAhead}),
                    "", "", kAll},
        ReceiveCase{"ClientRefusesEveryOffer", true,
                    B({kIac, kDont, kBinary, kIac, kWont, kBinary, kIac, kDont, kEcho, kIac, kDont, kSuppressGoAhead,
                       kIac, kWont, kSuppressGoAhead}),
                    "", "", kNothing},
        ReceiveCase{"RequestsBeforeTheOpeningAreAgreed", false,
                    B({kIac, kDo, kEcho, kIac, kWill, kBinary, kIac, kDo, kEcho, kIac, kWill, kBinary}), "",
                    B({kIac, kWill, kEcho, kIac, kDo, kBinary}),
                    Agreed{O::kNo, O::kYes, O::kYes, O::kNo, O::kNo}},
        ReceiveCase{"OtherOptionsRefusedPolitely", true,
                    B({kIac, kDo, 24, kIac, kWill, 35, kIac, kWill, kEcho, kIac, kDo, 24}), "",
                    B({kIac, kWont, 24, kIac, kDont, 35, kIac, kDont, kEcho, kIac, kWont, 24}), kOffered},
        ReceiveCase{"RefusalsOfWhatIsOffNeedNoAnswer", false, B({kIac, kDont, 24, kIac, kWont, kEcho, kIac, kDont, kEcho}),
                    "", "", kNothing},
        ReceiveCase{"TurnedOffAndOnAgainAnsweredOnce", true,
                    B({kIac, kDo, kBinary, kIac, kDont, kBinary, kIac, kDont, kBinary, kIac, kDo, kBinary, kIac, kDo,
                       kBinary}),
                    "", B({kIac, kWont, kBinary, kIac, kWill, kBinary}),
                    Agreed{O::kYes, O::kAsked, O::kAsked, O::kAsked, O::kAsked}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two servers answering each other's replies must fall silent: each end
// of a connection that both follow the rules stops within one round.
TEST(Telnet, TwoEndsAnsweringEachOtherFallSilent) {
  // Each end opens at once, then each round feeds every side the other's previous replies; four
  // rounds is a bound, and the loop stops as soon as both queues are empty.
  TelnetState a, b;
  std::string toB = TelnetOpening(a), toA = TelnetOpening(b);
  for (int round = 0; round < 4 && !(toA.empty() && toB.empty()); ++round) {
    std::string data, fromA, fromB;
    TelnetReceiveBytes(a, toA, data, fromA);
    TelnetReceiveBytes(b, toB, data, fromB);
    EXPECT_EQ(data, "");
    toA = fromB;
    toB = fromA;
  }
  EXPECT_EQ(toA, "");
  EXPECT_EQ(toB, "");
  // Each asked for the other's echo and each refused it.
  EXPECT_EQ(AgreedOf(a), (Agreed{O::kYes, O::kYes, O::kNo, O::kYes, O::kYes}));
}

// The client's window size (NAWS): taken from a whole report once the
// client agreed to send them, 0xFF escaped as IAC IAC, read however the
// stream is cut; anything else is no report.
struct WindowCase {
  const char* name;
  std::string input;  // after the opening
  // A nonzero value means a report was taken, and windowChanged is expected to match it.
  int columns;        // 0: no report taken
  int rows;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class TelnetWindowSize : public ::testing::TestWithParam<WindowCase> {};

TEST_P(TelnetWindowSize, IsTakenFromAWholeReport) {
  const WindowCase& c = GetParam();
  const std::string_view input = c.input;
  // The cut starts at 0, so an empty first read is also covered. Each cut starts from a fresh
  // opened state, so one cut's report cannot leak into the next.
  for (size_t cut = 0; cut < input.size(); ++cut) {
    TelnetState state = Start(true);
    std::string data, replies;
    TelnetReceiveBytes(state, input.substr(0, cut), data, replies);
    TelnetReceiveBytes(state, input.substr(cut), data, replies);
    EXPECT_EQ(data, "x") << "cut at " << cut;
    EXPECT_EQ(state.windowChanged, c.columns != 0) << "cut at " << cut;
    EXPECT_EQ(state.windowColumns, c.columns) << "cut at " << cut;
    EXPECT_EQ(state.windowRows, c.rows) << "cut at " << cut;
  }
}

// Sizes are two big-endian bytes: 1, 44 gives 300 columns, and 0, IAC IAC gives 255. A body of
// three or five bytes is ignored, as is a zero width even with a height of 25, and a report sent
// after WONT NAWS is ignored too.
INSTANTIATE_TEST_SUITE_P(
    Reports, TelnetWindowSize,
    ::testing::Values(
        WindowCase{"EightyByTwentyFive", B({kIac, kWill, kNaws, kIac, kSb, kNaws, 0, 80, 0, 25, kIac, kSe, 'x'}), 80,
                   25},
        WindowCase{"TheLastReportCounts",
                   B({kIac, kWill, kNaws, kIac, kSb, kNaws, 0, 80, 0, 23, kIac, kSe, kIac, kSb, kNaws, 1, 44, 0, 50,
                      kIac, kSe, 'x'}),
                   300, 50},
        WindowCase{"AnFFByteEscaped",
                   B({kIac, kWill, kNaws, kIac, kSb, kNaws, 0, kIac, kIac, 0, 25, kIac, kSe, 'x'}), 255, 25},
        WindowCase{"NotAgreed", B({kIac, kWont, kNaws, kIac, kSb, kNaws, 0, 80, 0, 25, kIac, kSe, 'x'}), 0, 0},
        WindowCase{"TooShort", B({kIac, kWill, kNaws, kIac, kSb, kNaws, 0, 80, 0, kIac, kSe, 'x'}), 0, 0},
        WindowCase{"TooLong", B({kIac, kWill, kNaws, kIac, kSb, kNaws, 0, 80, 0, 25, 0, kIac, kSe, 'x'}), 0, 0},
        WindowCase{"ZeroIsUnknown", B({kIac, kWill, kNaws, kIac, kSb, kNaws, 0, 0, 0, 25, kIac, kSe, 'x'}), 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// binary sets binaryOut to kYes. Otherwise it is kAsked, which is not yet agreed, so the CR NUL
// rule applies.
struct SendCase {
  const char* name;
  bool binary;
  std::string data;
  std::string wire;
};

void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

class TelnetSending : public ::testing::TestWithParam<SendCase> {};

TEST_P(TelnetSending, PutsDataOnTheWire) {
  TelnetState state;
  state.binaryOut = GetParam().binary ? O::kYes : O::kAsked;
  // The leading "x" checks that TelnetEncode appends to wire rather than replacing it.
  std::string wire = "x";
  TelnetEncode(state, GetParam().data, wire);
  EXPECT_EQ(wire, "x" + GetParam().wire) << "appends";
}

// Every 0xFF is doubled whatever the binary state. Without binary, only a CR not followed by LF
// gains a NUL: "a\r\n\r\r\n" gets one NUL, after the middle CR.
INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetSending,
    ::testing::Values(SendCase{"FFDoubled", true, B({'a', 0xFF, 0xFF, 'b'}), B({'a', 0xFF, 0xFF, 0xFF, 0xFF, 'b'})},
                      SendCase{"FFDoubledWithoutBinary", false, B({0xFF}), B({0xFF, 0xFF})},
                      SendCase{"BareCrAsCrNulWithoutBinary", false, "a\rb\r", B({'a', '\r', 0, 'b', '\r', 0})},
                      SendCase{"CrLfUnchangedWithoutBinary", false, "a\r\n\r\r\n", B({'a', '\r', '\n', '\r', 0, '\r', '\n'})},
                      SendCase{"BareCrUnchangedInBinary", true, "a\rb\r", "a\rb\r"},
                      SendCase{"EscapesAndHighBytesUnchanged", false, "\x1b[1;1H\xdb\xb0", "\x1b[1;1H\xdb\xb0"}),
    [](const auto& info) { return std::string(info.param.name); });

// A subnegotiation without an end turns back into data once it runs past
// its cap, whether the byte that crosses it is plain or a doubled 0xFF.
struct LongSubnegotiationCase {
  const char* name;
  std::string after;  // what comes once the subnegotiation is full
  std::string data;
};

void PrintTo(const LongSubnegotiationCase& c, std::ostream* os) { *os << c.name; }

class TelnetLongSubnegotiation : public ::testing::TestWithParam<LongSubnegotiationCase> {};

// After IAC SB and the option byte, kTelnetMaxSubnegotiation - 1 bytes still count as inside the
// subnegotiation; the next byte or doubled 0xFF crosses the cap, and from there bytes come out as
// data.
TEST_P(TelnetLongSubnegotiation, TurnsBackIntoDataPastItsCap) {
  const LongSubnegotiationCase& c = GetParam();
  TelnetState state;
  std::string data, replies;
  TelnetReceiveBytes(state, B({kIac, kSb, 24}), data, replies);
  TelnetReceiveBytes(state, std::string(kTelnetMaxSubnegotiation - 1, 'z'), data, replies);
  EXPECT_EQ(data, "") << "still inside";
  TelnetReceiveBytes(state, c.after, data, replies);
  EXPECT_EQ(data, c.data);
  EXPECT_EQ(state.receive, TelnetReceive::kData);
  EXPECT_EQ(replies, "");
}

// In DoubledFFThenEnd, the IAC SE arriving after the cap is treated like a stray SE and dropped,
// leaving 0xFF and 'k'.
INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetLongSubnegotiation,
    ::testing::Values(LongSubnegotiationCase{"PlainBytes", "ok", "ok"},
                      LongSubnegotiationCase{"DoubledFF", B({kIac, kIac, 'k'}), B({0xFF, 'k'})},
                      LongSubnegotiationCase{"DoubledFFsOnly", B({kIac, kIac, kIac, kIac}), B({0xFF, 0xFF})},
                      LongSubnegotiationCase{"DoubledFFThenEnd", B({kIac, kIac, kIac, kSe, 'k'}), B({0xFF, 'k'})}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
