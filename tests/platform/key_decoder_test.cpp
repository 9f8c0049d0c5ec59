/*
 * Tests KeyDecoder, which turns terminal input bytes into key strings. Characters become CP437
 * bytes, and many keys become two bytes, a zero and a code, built here by X. DecodeKeyBytes takes
 * bytes with a time in microseconds and appends finished keys, keeping an unfinished escape
 * sequence or UTF-8 character in decoder.pending. ExpireKeyBytes, called when a poll finds
 * nothing, settles bytes that have waited kEscapeTimeoutMicros: a lone Esc becomes its own key,
 * and a cut-off sequence is dropped. KeyDecoderDeadline gives when that is due, or -1. Tables
 * cover terminal families, modifiers, unknown sequences and bracketed paste, and timed tests cover
 * sequences split across reads.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include "support/headless_run.h"

namespace {

// A zero byte then the code, so X(15) is the two bytes 0x00 0x0F.
std::string X(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

// Everything in one read, then the timeout runs out.
std::vector<std::string> Decode(std::string_view bytes, uint8_t erase = 127) {
  // Everything is fed at time 0, and the expiry at ten timeouts settles any trailing Esc. The
  // pending check then proves that no case leaves bytes behind. `erase` is the byte the terminal
  // sends for Backspace.
  KeyDecoder decoder;
  decoder.eraseCharacter = erase;
  std::vector<std::string> keys;
  DecodeKeyBytes(decoder, bytes, 0, keys);
  ExpireKeyBytes(decoder, 10 * kEscapeTimeoutMicros, keys);
  EXPECT_TRUE(decoder.pending.empty());
  return keys;
}

struct ByteCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> keys;
  // Matches Decode's default; only the Ctrl-H erase case sets 8.
  uint8_t erase = 127;
};

void PrintTo(const ByteCase& c, std::ostream* os) { *os << c.name; }

class KeyStreams : public ::testing::TestWithParam<ByteCase> {};

TEST_P(KeyStreams, DecodeToTheKeyTable) { EXPECT_EQ(Decode(GetParam().bytes, GetParam().erase), GetParam().keys); }

using K = std::vector<std::string>;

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

// The VT tilde forms and the Linux console's ESC [ [ forms must give the same codes as the xterm
// SS3 forms for the same keys.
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

// With the default erase of 127, both 0x7F and 0x08 are Backspace. With erase 8, 0x08 is Backspace
// and 0x7F is left to mean Del. Ctrl+letter bytes stay keys of their own.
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

// Unrecognised sequences are consumed through their final byte, so none of their bytes are typed.
// Terminal reports vanish whole. An Esc inside a sequence abandons it and starts afresh, and Esc
// before a byte with no Alt mapping is dropped together with that byte.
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

// Between ESC[200~ and ESC[201~, controls, line breaks and characters outside CP437 are dropped,
// and escape sequences are not decoded, so ESC[A gives "[" and "A" as text. The Enter after the
// end marker is a key again, and the end marker alone outside a paste gives nothing.
INSTANTIATE_TEST_SUITE_P(
    BracketedPaste, KeyStreams,
    ::testing::Values(ByteCase{"ControlsAndLineBreaksDropped",
                               "\x1b[200~ab\r\n\tc\x03\x1b\x7f" "é€d\x1b[201~\r",
                               K{"a", "b", "c", "\x82", "d", "\r"}},
                      ByteCase{"KeySequencesInsideAreText", "\x1b[200~\x1b[A\x1b[201~", K{"[", "A"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Chunk {
  // The time the chunk arrives, in the same microseconds as kEscapeTimeoutMicros.
  int64_t atMicros;
  std::string bytes;
};

// Feeds the chunks at their times; between them the timeout is checked the
// way the platform does when a poll finds nothing.
std::vector<std::string> DecodeChunks(const std::vector<Chunk>& chunks, int64_t endMicros) {
  // Expiry is checked one microsecond before each chunk, the last moment a poll could have found
  // nothing. A gap shorter than the timeout therefore keeps pending bytes, and a longer one
  // settles them before the chunk is read.
  KeyDecoder decoder;
  std::vector<std::string> keys;
  for (const Chunk& chunk : chunks) {
    ExpireKeyBytes(decoder, chunk.atMicros - 1, keys);
    DecodeKeyBytes(decoder, chunk.bytes, chunk.atMicros, keys);
  }
  ExpireKeyBytes(decoder, endMicros, keys);
  return keys;
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeoutOnly) {
  KeyDecoder decoder;
  std::vector<std::string> keys;
  DecodeKeyBytes(decoder, "\x1b", 1000, keys);
  // The deadline counts from the byte's arrival: 1000 + kEscapeTimeoutMicros. One microsecond
  // earlier nothing comes out; at the deadline the Esc does, and no deadline remains.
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
  // Pieces are timeout - 1 apart, so the last piece comes well after one timeout from the first.
  // The test passes only if the deadline restarts with each piece. The UTF-8 and paste-end cases
  // show the same for split characters and split markers.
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
  // Two thousand bytes with no final byte, yet pending stays under 64, so an endless sequence
  // cannot grow the decoder's buffer without bound.
  for (int i = 0; i < 1000; ++i) DecodeKeyBytes(decoder, "1;", 0, keys);
  EXPECT_LT(decoder.pending.size(), 64u);
}

TEST(KeyDecoder, EscAfterTheTimeoutIsItsOwnKey) {
  // The check one microsecond before the second chunk already finds the Esc expired. It is
  // therefore its own key, and the next Esc starts the Down sequence rather than pairing with it.
  const int64_t late = kEscapeTimeoutMicros + 1;
  EXPECT_EQ(DecodeChunks({{0, "\x1b"}, {late, "\x1b[B"}}, 10 * late), (K{keys::kEsc, keys::kDown}));
}

}  // namespace
