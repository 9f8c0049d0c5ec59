#include "terminal/input/key_decoder.h"

#include <gtest/gtest.h>

#include "support/headless_run.h"

namespace {

std::string X(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

using K = std::vector<std::string>;

// Everything in one read, then every timeout runs out.
K Decode(std::string_view bytes, uint8_t erase = 127, bool cp437 = false) {
  KeyDecoder decoder;
  decoder.eraseCharacter = erase;
  decoder.cp437Input = cp437;
  std::vector<std::string> keys;
  DecodeKeyBytes(decoder, bytes, 0, keys);
  ExpireKeyBytes(decoder, 10 * kStringTimeoutMicros, keys);
  EXPECT_TRUE(decoder.pending.empty());
  EXPECT_FALSE(decoder.paste.active);
  return keys;
}

// Each character of a text as a key of its own, as pasted text arrives.
K Typed(std::string_view text) {
  K keys;
  for (char c : text) keys.emplace_back(1, c);
  return keys;
}

struct ByteCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> keys;
  uint8_t erase = 127;
  bool cp437 = false;  // the terminal sends code page 437 bytes
};

void PrintTo(const ByteCase& c, std::ostream* os) { *os << c.name; }

class KeyStreams : public ::testing::TestWithParam<ByteCase> {};

TEST_P(KeyStreams, DecodeToTheKeyTable) {
  EXPECT_EQ(Decode(GetParam().bytes, GetParam().erase, GetParam().cp437), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    CursorPad, KeyStreams,
    ::testing::Values(
        ByteCase{"CsiArrows", "\x1b[A\x1b[B\x1b[C\x1b[D", K{keys::kUp, keys::kDown, keys::kRight, keys::kLeft}},
        ByteCase{"Ss3Arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", K{keys::kUp, keys::kDown, keys::kRight, keys::kLeft}},
        ByteCase{"XtermHomeEnd", "\x1b[H\x1b[F\x1bOH\x1bOF", K{keys::kHome, keys::kEnd, keys::kHome, keys::kEnd}},
        ByteCase{"ConsoleTmuxScreenHomeEnd", "\x1b[1~\x1b[4~", K{keys::kHome, keys::kEnd}},
        ByteCase{"RxvtHomeEnd", "\x1b[7~\x1b[8~", K{keys::kHome, keys::kEnd}},
        ByteCase{"EditingPad", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", K{keys::kIns, keys::kDel, keys::kPgUp, keys::kPgDn}},
        ByteCase{"KeypadCentre", "\x1b[E\x1bOE", K{X(76), X(76)}},
        ByteCase{"ShiftTab", "\x1b[Z", K{X(15)}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, KeyStreams,
    ::testing::Values(ByteCase{"XtermF1ToF4", "\x1bOP\x1bOQ\x1bOR\x1bOS", K{X(59), X(60), X(61), X(62)}},
                      ByteCase{"VtF1ToF5", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
                               K{X(59), X(60), X(61), X(62), X(63)}},
                      ByteCase{"LinuxConsoleF1ToF5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
                               K{X(59), X(60), X(61), X(62), X(63)}},
                      ByteCase{"F6ToF12", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
                               K{X(64), X(65), X(66), X(67), X(68), X(133), X(134)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Modified keys give the PC's own codes: Shift leaves the grey keys as they
// are, Ctrl and Alt have codes of their own.
INSTANTIATE_TEST_SUITE_P(
    Modifiers, KeyStreams,
    ::testing::Values(ByteCase{"XtermShiftArrowIsArrow", "\x1b[1;2A", K{keys::kUp}},
                      ByteCase{"XtermCtrlArrows", "\x1b[1;5A\x1b[1;5D", K{X(141), X(115)}},
                      ByteCase{"XtermAltDown", "\x1b[1;3B", K{X(160)}},
                      ByteCase{"XtermCtrlDel", "\x1b[3;5~", K{X(147)}},
                      ByteCase{"XtermShiftF1AndCtrlF5", "\x1b[1;2P\x1b[15;5~", K{X(84), X(98)}},
                      ByteCase{"OldXtermSs3Modifier", "\x1bO5D", K{X(115)}},
                      ByteCase{"RxvtShiftArrow", "\x1b[a", K{keys::kUp}},
                      ByteCase{"RxvtCtrlArrow", "\x1bOd", K{X(115)}},
                      ByteCase{"RxvtSuffixes", "\x1b[11^\x1b[2$\x1b[3@\x1b[25~", K{X(94), keys::kIns, X(147), X(86)}},
                      ByteCase{"AltLetterAndDigit", "\x1bx\x1b" "1", K{X(45), X(120)}},
                      ByteCase{"AltBackspace", "\x1b\x7f", K{X(14)}},
                      ByteCase{"ModifyOtherKeysCtrlC", "\x1b[27;5;99~", K{"\x03"}},
                      ByteCase{"CsiUCtrlC", "\x1b[99;5u", K{"\x03"}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Characters, KeyStreams,
    ::testing::Values(ByteCase{"EnterTabSpaceLetters", "\r\t aZ7~", K{"\r", "\t", " ", "a", "Z", "7", "~"}},
                      ByteCase{"CtrlLettersAreKeys", "\x01\x03\x11\x13\x1a", K{"\x01", "\x03", "\x11", "\x13", "\x1a"}},
                      ByteCase{"CtrlSpaceIsCtrl2", std::string(1, '\0'), K{X(3)}},
                      ByteCase{"KeypadInApplicationMode", "\x1bOM\x1bOp\x1bOy\x1bOk", K{"\r", "0", "9", "+"}},
                      ByteCase{"Utf8ToCodePage437", "é░aÑ", K{"\x82", "\xb0", "a", "\xa5"}},
                      ByteCase{"OutsideCodePage437Dropped", "€a😀b☺", K{"a", "b"}},
                      ByteCase{"BrokenUtf8Dropped", "\x80" "a\xc3" "b\xff", K{"a", "b"}},
                      ByteCase{"EraseDelIsBackspace", "\x7f\x08", K{keys::kBackspace, keys::kBackspace}},
                      ByteCase{"EraseCtrlHLeaves127ForDel", "\x08\x7f", K{keys::kBackspace, keys::kDel}, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the shortest form of a character counts: longer forms of "/" and "A",
// the surrogates and values above U+10FFFF type nothing, and what follows
// them still arrives.
INSTANTIATE_TEST_SUITE_P(
    Utf8Forms, KeyStreams,
    ::testing::Values(ByteCase{"Overlong2Byte", "\xc0\xaf\xc1\x81" "a", K{"a"}},
                      ByteCase{"Overlong3Byte", "\xe0\x80\xaf\xe0\x9f\xbf" "b", K{"b"}},
                      ByteCase{"Overlong4Byte", "\xf0\x80\x81\x81\xf0\x8f\xbf\xbf" "c", K{"c"}},
                      ByteCase{"Surrogates", "\xed\xa0\x80\xed\xbf\xbf" "d", K{"d"}},
                      ByteCase{"AboveU10FFFF", "\xf4\x90\x80\x80\xf5\x80\x80\x80\xf7\xbf\xbf\xbf" "e", K{"e"}},
                      ByteCase{"ShortestFormsPass", "\xc2\xa0\xc3\xa9\xe2\x96\x91\xe2\x88\x9e\xf0\x9f\x98\x80" "f",
                               K{"\xff", "\x82", "\xb0", "\xec", "f"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A terminal that sends code page 437: every byte from 128 up is a key of
// its own, in a paste too; escape sequences are read as always.
INSTANTIATE_TEST_SUITE_P(
    CodePage437Input, KeyStreams,
    ::testing::Values(ByteCase{"HighBytesAreThemselves", "\x82\xb0" "a\xff\x80",
                               K{"\x82", "\xb0", "a", "\xff", "\x80"}, 127, true},
                      ByteCase{"Utf8IsNotDecoded", "\xc3\xa9", K{"\xc3", "\xa9"}, 127, true},
                      ByteCase{"SequencesStillKeys", "\x1b[A\x82\x1bOP", K{keys::kUp, "\x82", X(59)}, 127, true},
                      ByteCase{"Pasted", "\x1b[200~\x82\r\n\xe1\x1b[201~", K{"\x82", " ", "\xe1"}, 127, true}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Unknown, KeyStreams,
    ::testing::Values(ByteCase{"UnknownTildeSwallowedWhole", "\x1b[99~x", K{"x"}},
                      ByteCase{"UnknownFinalSwallowed", "\x1b[1;5Xy\x1bO~z", K{"y", "z"}},
                      ByteCase{"TerminalReportsSwallowed", "\x1b[?1;2c\x1b[<0;10;5M\x1b[?2004;1$y", K{}},
                      ByteCase{"IntermediateBytesSwallowed", "\x1b[2 q!", K{"!"}},
                      ByteCase{"AltWithUnmappedKeys", "\x1b\x05\x1b" "é\x1b~q", K{"q"}},
                      ByteCase{"BrokenOffSequenceRestartsAtEsc", "\x1b[12\x1b[A", K{keys::kUp}},
                      ByteCase{"PasteEndOutsidePaste", "\x1b[201~", K{}},
                      ByteCase{"EscThenSequence", "\x1b\x1b[A", K{keys::kEsc, keys::kUp}},
                      ByteCase{"EscThenEsc", "\x1b\x1b", K{keys::kEsc, keys::kEsc}}),
    [](const auto& info) { return std::string(info.param.name); });

// A pasted line break or tab is one blank between pasted text: never two in
// a row, none at the start or the end. Other control characters are dropped.
INSTANTIATE_TEST_SUITE_P(
    BracketedPaste, KeyStreams,
    ::testing::Values(ByteCase{"ControlsDroppedLineBreaksABlank",
                               "\x1b[200~ab\r\n\tc\x03\x1b\x7f" "é€d\x1b[201~\r",
                               K{"a", "b", " ", "c", "\x82", "d", "\r"}},
                      ByteCase{"KeySequencesInsideAreText", "\x1b[200~\x1b[A\x1b[201~", K{"[", "A"}},
                      ByteCase{"AddressOnTwoLines", "\x1b[200~123 Main St\nApt 4\x1b[201~", Typed("123 Main St Apt 4")},
                      ByteCase{"CrLfCrLfAndTab", "\x1b[200~a\r\nb\rc\nd\te\x1b[201~", Typed("a b c d e")},
                      ByteCase{"BlankLinesGiveOneBlank", "\x1b[200~a\r\n\r\n\t\nb\x1b[201~", Typed("a b")},
                      ByteCase{"BlankNextToABreakAddsNone", "\x1b[200~a \nb\n c\r\n d\x1b[201~", Typed("a b c d")},
                      ByteCase{"NoneAtTheStartOrTheEnd", "\x1b[200~\r\n\tab\r\n\t\x1b[201~x",
                               Typed("abx")},
                      ByteCase{"PastedBlanksStayAsTheyAre", "\x1b[200~ a  b \x1b[201~", Typed(" a  b ")}),
    [](const auto& info) { return std::string(info.param.name); });

struct Chunk {
  int64_t atMicros;
  std::string bytes;
};

// Feeds the chunks at their times; between them the timeout is checked the
// way the platform does when a poll finds nothing.
std::vector<std::string> DecodeChunks(const std::vector<Chunk>& chunks, int64_t endMicros,
                                      KeyDecoder&& decoder = {}) {
  std::vector<std::string> keys;
  for (const Chunk& chunk : chunks) {
    ExpireKeyBytes(decoder, chunk.atMicros - 1, keys);
    DecodeKeyBytes(decoder, chunk.bytes, chunk.atMicros, keys);
  }
  ExpireKeyBytes(decoder, endMicros, keys);
  return keys;
}

// The keyboard protocol's disambiguate mode: Esc, and the keys whose legacy
// forms are ambiguous, as CSI code ; modifiers u.
INSTANTIATE_TEST_SUITE_P(
    KeyboardProtocol, KeyStreams,
    ::testing::Values(ByteCase{"Esc", "\x1b[27u", K{keys::kEsc}},
                      ByteCase{"EscWithModifiersAndEventType", "\x1b[27;5u\x1b[27;1:1u", K{keys::kEsc, keys::kEsc}},
                      ByteCase{"ReleaseIsNoKey", "\x1b[27;1:3ua", K{"a"}},
                      ByteCase{"EnterTabBackspaceWithModifiers", "\x1b[13;5u\x1b[9;5u\x1b[127;5u",
                               K{keys::kEnter, keys::kTab, keys::kBackspace}},
                      ByteCase{"BackspaceWhereEraseIsCtrlH", "\x1b[127;5u", K{keys::kBackspace}, 8},
                      ByteCase{"ShiftTab", "\x1b[9;2u", K{X(keys::scan::kShiftTab)}},
                      ByteCase{"AltEnterTabBackspace", "\x1b[13;3u\x1b[9;3u\x1b[127;3u", K{X(28), X(165), X(14)}},
                      ByteCase{"AltAndCtrlLetters", "\x1b[97;3u\x1b[97;5u\x1b[97;6u\x1b[120;4u",
                               K{X(30), "\x01", "\x01", X(45)}},
                      ByteCase{"CtrlBracketIsEscCtrlSpaceIsCtrl2", "\x1b[91;5u\x1b[32;5u", K{keys::kEsc, X(3)}},
                      ByteCase{"LockModifiersIgnored", "\x1b[97;69u\x1b[27;129u", K{"\x01", keys::kEsc}},
                      ByteCase{"AlternateKeysAndTextIgnored", "\x1b[97:65;2;65u", K{"a"}},
                      ByteCase{"KeypadTypes", "\x1b[57399u\x1b[57408u\x1b[57413u\x1b[57414u",
                               K{"0", "9", "+", keys::kEnter}},
                      ByteCase{"KeypadCursorPad", "\x1b[57417u\x1b[57421u\x1b[57426;5u\x1b[57427u",
                               K{keys::kLeft, keys::kPgUp, X(147), X(keys::scan::kCentre)}},
                      ByteCase{"KeysThePcLacksAreSilent", "\x1b[57376u\x1b[57441u\x1b[57428ub", K{"b"}},
                      ByteCase{"LegacyFormsStay", "\x1b[A\x1b[1;5D\x1b[13~\x1b[P\x1b[3~",
                               K{keys::kUp, X(115), X(61), X(59), X(83)}}),
    [](const auto& info) { return std::string(info.param.name); });

// In the disambiguate mode Esc is a whole sequence: taken at once, whatever
// the wait for a cut one, with nothing left waiting.
TEST(KeyDecoder, ProtocolEscNeedsNoWait) {
  KeyDecoder decoder;
  decoder.escapeTimeoutMicros = 3600LL * 1000000;
  std::vector<std::string> keys;
  DecodeKeyBytes(decoder, "\x1b[27u", 1000, keys);
  EXPECT_EQ(keys, K{keys::kEsc});
  EXPECT_TRUE(decoder.pending.empty());
  EXPECT_EQ(KeyDecoderDeadline(decoder), -1);
  // The flags the terminal answers with are an answer, never a key.
  DecodeKeyBytes(decoder, "\x1b[?1u", 2000, keys);
  EXPECT_EQ(keys, K{keys::kEsc});
  EXPECT_EQ(decoder.reports, K{"\x1b[?1u"});
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeoutOnly) {
  KeyDecoder decoder;
  std::vector<std::string> keys;
  DecodeKeyBytes(decoder, "\x1b", 1000, keys);
  EXPECT_EQ(KeyDecoderDeadline(decoder), 1000 + kEscapeTimeoutMicros);
  ExpireKeyBytes(decoder, 1000 + kEscapeTimeoutMicros - 1, keys);
  EXPECT_TRUE(keys.empty());
  ExpireKeyBytes(decoder, 1000 + kEscapeTimeoutMicros, keys);
  EXPECT_EQ(keys, K{keys::kEsc});
  EXPECT_EQ(KeyDecoderDeadline(decoder), -1);
  EXPECT_GE(kEscapeTimeoutMicros, 25000);
  EXPECT_LE(kEscapeTimeoutMicros, 50000);
}

TEST(KeyDecoder, SequencesArrivingInPiecesStayWhole) {
  const int64_t gap = kEscapeTimeoutMicros - 1;  // each piece just inside the timeout
  EXPECT_EQ(DecodeChunks({{0, "\x1b"}, {gap, "["}, {2 * gap, "1;5"}, {3 * gap, "A"}}, 10 * gap), K{X(141)});
  EXPECT_EQ(DecodeChunks({{0, "\x1b"}, {gap, "O"}, {2 * gap, "P"}}, 10 * gap), K{X(59)});
  EXPECT_EQ(DecodeChunks({{0, "\xc3"}, {gap, "\xa9"}}, 10 * gap), K{"\x82"});
  EXPECT_EQ(DecodeChunks({{0, "\x1b[200~x\x1b[20"}, {gap, "1~\r"}}, 10 * gap), (K{"x", "\r"}));
  // A cut-off sequence that never completes is dropped, not typed.
  EXPECT_EQ(DecodeChunks({{0, "\x1b[1;"}}, 10 * gap), K{});
}

TEST(KeyDecoder, EndlessSequenceIsNotKept) {
  KeyDecoder decoder;
  std::vector<std::string> keys;
  DecodeKeyBytes(decoder, "\x1b[", 0, keys);
  for (int i = 0; i < 1000; ++i) DecodeKeyBytes(decoder, "1;", 0, keys);
  EXPECT_LT(decoder.pending.size(), 512u);
}

TEST(KeyDecoder, EscAfterTheTimeoutIsItsOwnKey) {
  const int64_t late = kEscapeTimeoutMicros + 1;
  EXPECT_EQ(DecodeChunks({{0, "\x1b"}, {late, "\x1b[B"}}, 10 * late), (K{keys::kEsc, keys::kDown}));
}

// A paste start whose end never comes: the paste ends by itself after a
// second without bytes, what came of it typed, and the keys after it work.
TEST(BracketedPaste, WithoutItsEndStopsAfterASecondWithoutBytes) {
  const int64_t late = kStringTimeoutMicros + 1;
  EXPECT_EQ(DecodeChunks({{0, "\x1b[200~ab"}, {late, "\r\x1b[B\x1b[D"}, {2 * late, "\x1b"}}, 3 * late),
            (K{"a", "b", keys::kEnter, keys::kDown, keys::kLeft, keys::kEsc}));
  // Cut inside its end marker, or with a break waiting: the same.
  EXPECT_EQ(DecodeChunks({{0, "\x1b[200~ab\n\x1b[20"}, {late, "\r"}}, 2 * late), (K{"a", "b", keys::kEnter}));
  // Gaps just under the time keep it going: the line break stays text.
  const int64_t gap = kStringTimeoutMicros - 1;
  EXPECT_EQ(DecodeChunks({{0, "\x1b[200~a"}, {gap, "\r"}, {2 * gap, "b\x1b[201~"}, {3 * gap, "\r"}}, 4 * gap),
            (K{"a", " ", "b", keys::kEnter}));

  // The platform's wait ends at the deadline, also with nothing pending.
  KeyDecoder decoder;
  std::vector<std::string> keys;
  DecodeKeyBytes(decoder, "\x1b[200~a", 5000, keys);
  EXPECT_TRUE(decoder.pending.empty());
  EXPECT_EQ(KeyDecoderDeadline(decoder), 5000 + kStringTimeoutMicros);
}

TEST(BracketedPaste, WithoutItsEndStopsPastALengthNoFormHolds) {
  KeyDecoder decoder;
  std::vector<std::string> keys;
  DecodeKeyBytes(decoder, "\x1b[200~", 0, keys);
  // Typed on without a pause, in reads of a few KiB.
  const std::string block(4096, 'x');
  int64_t now = 0;
  for (int i = 0; i < 64 && decoder.paste.active; ++i) DecodeKeyBytes(decoder, block, now += 1000, keys);
  ASSERT_FALSE(decoder.paste.active);
  DecodeKeyBytes(decoder, "\r\x1b[A", now += 1000, keys);
  ExpireKeyBytes(decoder, now + 10 * kStringTimeoutMicros, keys);
  ASSERT_GE(keys.size(), 2u);
  EXPECT_GE(keys.size(), 4096u);  // what came was pasted text
  EXPECT_EQ(K(keys.end() - 2, keys.end()), (K{keys::kEnter, keys::kUp}));
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "x"), static_cast<std::ptrdiff_t>(keys.size() - 2));
}

// Keys typed before raw mode passed the line discipline, which made CR into
// LF: LF among those bytes is Enter, LF after them is not.
TEST(TypeAhead, LineFeedBeforeRawModeIsEnter) {
  KeyDecoder decoder;
  decoder.lineDisciplineBytes = 7;
  EXPECT_EQ(DecodeChunks({{0, "\x1b[B\n"}, {1000, "\n"}, {2000, "a\n\n"}}, 10000, std::move(decoder)),
            (K{keys::kDown, keys::kEnter, keys::kEnter, "a", keys::kEnter, "\n"}));
}

// Answers a terminal gives, each of them whole.
const std::vector<std::string> kAnswers = {
    "\x1b]11;rgb:0000/0000/0000\x07",           // OSC ended by BEL
    "\x1b]11;rgb:ffff/ffff/dddd\x1b\\",        // OSC ended by ST
    "\x1bP>|xterm(388)\x1b\\",                // DCS: the terminal's version
    "\x1bP1$r0;1m\x1b\\",                      // DCS: a setting
    "\x1b_Gi=31;OK\x1b\\",                     // APC
    "\x1b^private\x1b\\",                      // PM
    "\x1bXstart of string\x1b\\",              // SOS
    "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",  // primary device attributes
    "\x1b[>41;388;0c",                         // secondary
    "\x1b[=1;2c",                              // tertiary
    "\x1b[?2004;1$y",                          // a private mode
    "\x1b[4;2$y",                              // an ANSI mode
    "\x1b[?1u",                                // the keyboard protocol's flags
    "\x1b[0n",                                 // status: fine
    "\x1b[?12;40;1R",                          // cursor with page: never a key
};

std::string Joined(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (std::string_view part : parts) joined += part;
  return joined;
}

std::string AllAnswersBetween(std::string_view typed) {
  std::string stream;
  for (const std::string& answer : kAnswers) stream += Joined({answer, typed});
  return stream;
}

struct Decoded {
  K keys;
  K reports;
};

// Feeds each piece as a read of its own, one gap after the other.
Decoded DecodePieces(const std::vector<std::string>& pieces, const std::vector<int64_t>& gaps) {
  KeyDecoder decoder;
  Decoded out;
  int64_t now = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) now += gaps[i - 1];
    ExpireKeyBytes(decoder, now - 1, out.keys);
    DecodeKeyBytes(decoder, pieces[i], now, out.keys);
  }
  ExpireKeyBytes(decoder, now + 10 * kStringTimeoutMicros, out.keys);
  out.reports = decoder.reports;
  EXPECT_TRUE(decoder.pending.empty());
  return out;
}

TEST(TerminalAnswers, AreNeverKeysAndEachLandsInTheReportsOnce) {
  for (const std::string& answer : kAnswers) {
    SCOPED_TRACE(testing::PrintToString(answer));
    // Whole, between typed keys.
    Decoded whole = DecodePieces({Joined({"a", answer, "\r"})}, {});
    EXPECT_EQ(whole.keys, (K{"a", keys::kEnter}));
    EXPECT_EQ(whole.reports, K{answer});
    // Cut in two at every byte.
    for (size_t cut = 1; cut < answer.size(); ++cut) {
      Decoded cutUp = DecodePieces({Joined({"a", answer.substr(0, cut)}), Joined({answer.substr(cut), "\x1b[B"})},
                                   {1000});
      EXPECT_EQ(cutUp.keys, (K{"a", keys::kDown})) << "cut at " << cut;
      EXPECT_EQ(cutUp.reports, K{answer}) << "cut at " << cut;
    }
  }
}

TEST(TerminalAnswers, MixedWithKeysByteByByteAndLate) {
  const std::string stream = AllAnswersBetween("x\x1b[A");
  std::vector<std::string> bytes;
  for (char c : stream) bytes.emplace_back(1, c);
  K typed;
  for (size_t i = 0; i < kAnswers.size(); ++i) typed.insert(typed.end(), {"x", keys::kUp});

  const Decoded byteByByte = DecodePieces(bytes, std::vector<int64_t>(bytes.size(), 10));
  EXPECT_EQ(byteByByte.keys, typed);
  EXPECT_EQ(byteByByte.reports, kAnswers);

  // Long after the keys: the first answer ten seconds late.
  const Decoded late = DecodePieces({"x", AllAnswersBetween("")}, {10 * kStringTimeoutMicros});
  EXPECT_EQ(late.keys, K{"x"});
  EXPECT_EQ(late.reports, kAnswers);
}

// A slow link leaves gaps longer than the Esc timeout inside a string; once
// it has begun, it waits for its end.
TEST(TerminalAnswers, StringsWaitOutGapsLongerThanTheEscTimeout) {
  const int64_t gap = kStringTimeoutMicros * 9 / 10;
  for (const std::string& answer : {kAnswers[0], kAnswers[1], kAnswers[2], kAnswers[7]}) {
    SCOPED_TRACE(testing::PrintToString(answer));
    const size_t opening = answer[1] == '[' ? 3 : 2;  // ESC ], or ESC [ ?
    std::vector<std::string> pieces = {answer.substr(0, opening)};
    for (size_t i = opening; i < answer.size(); ++i) pieces.emplace_back(1, answer[i]);
    pieces.back() += "\r";
    const Decoded slow = DecodePieces(pieces, std::vector<int64_t>(pieces.size(), gap));
    EXPECT_EQ(slow.keys, K{keys::kEnter});
    EXPECT_EQ(slow.reports, K{answer});
  }
}

TEST(TerminalAnswers, BrokenStringsAreDroppedAndDecodingGoesOn) {
  const int64_t late = kStringTimeoutMicros + 1;
  // No end: dropped a second after its last byte.
  Decoded unended = DecodePieces({"\x1b]11;rgb:00", "ab\r"}, {late});
  EXPECT_EQ(unended.keys, (K{"a", "b", keys::kEnter}));
  EXPECT_EQ(unended.reports, K{});
  // Cut off by a key's sequence, or cancelled by CAN or SUB.
  Decoded cutOff = DecodePieces({"\x1b]11;rgb\x1b[A\x1bPabc\x18x\x1b_q\x1ay"}, {});
  EXPECT_EQ(cutOff.keys, (K{keys::kUp, "x", "y"}));
  EXPECT_EQ(cutOff.reports, K{});
  // Past the cap: dropped without being kept, up to its end, in any reads.
  KeyDecoder decoder;
  std::vector<std::string> keys;
  DecodeKeyBytes(decoder, "\x1bP", 0, keys);
  for (int i = 0; i < 1000; ++i) DecodeKeyBytes(decoder, std::string(100, 'q'), i, keys);
  EXPECT_LT(decoder.pending.size(), 8192u);
  DecodeKeyBytes(decoder, "q\x1b", 1000, keys);
  DecodeKeyBytes(decoder, "\\a\r", 1001, keys);
  EXPECT_EQ(keys, (K{"a", keys::kEnter}));
  EXPECT_TRUE(decoder.reports.empty());
}

// ESC [ 1 ; 2 R is Shift-F3 in xterm; only while the platform has asked for
// the cursor position is it the answer, and each answer lowers the count.
TEST(TerminalAnswers, CursorPositionOnlyWhenAskedFor) {
  KeyDecoder decoder;
  std::vector<std::string> keys;
  DecodeKeyBytes(decoder, "\x1b[1;2R", 0, keys);
  EXPECT_EQ(keys, K{X(86)});
  EXPECT_TRUE(decoder.reports.empty());

  decoder.cursorReportsWanted = 1;
  keys.clear();
  DecodeKeyBytes(decoder, "\x1b[12;4", 0, keys);
  DecodeKeyBytes(decoder, "0R\x1b[1;2R", 1000, keys);
  EXPECT_EQ(keys, K{X(86)});
  EXPECT_EQ(decoder.reports, K{"\x1b[12;40R"});
  EXPECT_EQ(decoder.cursorReportsWanted, 0);
}

}  // namespace
