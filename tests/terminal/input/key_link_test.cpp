// Keys as a real link delivers them: a sequence cut into packets far apart,
// characters code page 437 lacks, and the terminal's answers arriving in
// the middle of a paste.
#include <gtest/gtest.h>

#include "support/headless_run.h"
#include "terminal/input/key_decoder.h"
#include "terminal/link/link_timing.h"

namespace {

using K = std::vector<std::string>;

constexpr int64_t kMs = 1000;

// A link whose start-up questions were answered after the given time.
LinkTiming ProbedLink(int64_t roundTripMicros, bool door = false) {
  LinkTiming timing;
  timing.network = door;
  timing.probeSentMicros = 5 * kMs;
  EXPECT_TRUE(ProbeAnswered(timing, 5 * kMs + roundTripMicros));
  EXPECT_FALSE(ProbeAnswered(timing, 900 * kMs));  // only the first answer counts
  return timing;
}

TEST(LinkTiming, EscapeWaitFollowsTheShortestRoundTrip) {
  struct Case {
    const char* name;
    LinkTiming timing;
    int64_t wait;
  };
  LinkTiming door = ProbedLink(90 * kMs, true);
  door.telnetSentMicros = 0;
  ASSERT_TRUE(TelnetAnswered(door, 60 * kMs));
  LinkTiming busy = ProbedLink(30 * kMs);  // a loaded machine, its first answer slow
  ASSERT_TRUE(RoundTripMeasured(busy, 2 * kMs));
  ASSERT_FALSE(RoundTripMeasured(busy, 9 * kMs));
  const Case cases[] = {
      {"nothing measured", LinkTiming{}, 50 * kMs},
      {"a terminal on this machine", ProbedLink(2 * kMs), 50 * kMs},
      {"a busy machine", ProbedLink(15 * kMs), 55 * kMs},
      {"a busy machine, its frames answered quickly", busy, 50 * kMs},
      {"ssh across a network", ProbedLink(100 * kMs), 900 * kMs},
      {"a slow network", ProbedLink(400 * kMs), 1000 * kMs},
      {"a door: the telnet answer came first", door, 820 * kMs},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeWaitMicros(c.timing), c.wait) << c.name;
}

// ESC, and the rest of the key a while later, as one packet after another.
K SplitKey(const LinkTiming& timing, int64_t gapMicros, std::string_view rest) {
  KeyDecoder decoder;
  decoder.escapeTimeoutMicros = EscapeWaitMicros(timing);
  K keys;
  DecodeKeyBytes(decoder, "\x1b", 0, keys);
  // The platform wakes at the deadline, and at every packet.
  if (const int64_t deadline = KeyDecoderDeadline(decoder); deadline < gapMicros) {
    ExpireKeyBytes(decoder, deadline, keys);
  }
  ExpireKeyBytes(decoder, gapMicros - 1, keys);
  DecodeKeyBytes(decoder, rest, gapMicros, keys);
  ExpireKeyBytes(decoder, gapMicros + 10 * kStringTimeoutMicros, keys);
  return keys;
}

TEST(LinkTiming, SplitArrowStaysAnArrowAndLoneEscStillActs) {
  const LinkTiming link = ProbedLink(100 * kMs);
  for (const int64_t gap : {50 * kMs, 200 * kMs, 800 * kMs}) {
    EXPECT_EQ(SplitKey(link, gap, "[B"), K{keys::kDown}) << gap / kMs << " ms";
    EXPECT_EQ(SplitKey(link, gap, "OA"), K{keys::kUp}) << gap / kMs << " ms";
  }
  // A lone Esc acts once the wait is over, and not before.
  KeyDecoder decoder;
  decoder.escapeTimeoutMicros = EscapeWaitMicros(link);
  K keys;
  DecodeKeyBytes(decoder, "\x1b", 0, keys);
  ExpireKeyBytes(decoder, decoder.escapeTimeoutMicros - 1, keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(KeyDecoderDeadline(decoder), decoder.escapeTimeoutMicros);
  ExpireKeyBytes(decoder, decoder.escapeTimeoutMicros, keys);
  EXPECT_EQ(keys, K{keys::kEsc});
  // On this machine's own terminal the wait stays short: 60 ms apart is Esc, then Down.
  EXPECT_EQ(SplitKey(ProbedLink(1 * kMs), 60 * kMs, "\x1b[B"), (K{keys::kEsc, keys::kDown}));
}

TEST(LetterFolding, KeysReportedByCodePointAndPastedTextFoldAlike) {
  KeyDecoder decoder;
  K keys;
  DecodeKeyBytes(decoder, "\x1b[322u\x1b[200~ş\r\nœ\x1b[201~", 0, keys);  // ł as a key code, then a paste
  EXPECT_EQ(keys, (K{"l", "s", " ", "o", "e"}));
  EXPECT_FALSE(decoder.bellWanted);
  DecodeKeyBytes(decoder, "\x1b[200~x\xe2\x98\x83\x1b[201~", 0, keys);  // a snowman pasted
  EXPECT_TRUE(decoder.bellWanted);
}

// A paste start whose end never comes, then the terminal answering each
// frame's status report: only the text is typed, and the paste ends a
// second after the text however long the answers go on.
TEST(BracketedPaste, TerminalAnswersNeitherTypeNorKeepItOpen) {
  KeyDecoder decoder;
  K keys;
  DecodeKeyBytes(decoder, "\x1b[200~ab", 0, keys);
  int64_t now = 0;
  int64_t downAt = -1;
  for (int frame = 1; frame <= 40; ++frame) {
    now = frame * 60 * kMs;
    ExpireKeyBytes(decoder, now - 1, keys);
    // An answer whole, and one cut in two reads.
    if (frame % 2 == 0) {
      DecodeKeyBytes(decoder, "\x1b[0n", now, keys);
    } else {
      DecodeKeyBytes(decoder, "\x1b[0", now, keys);
      DecodeKeyBytes(decoder, "n", now + 5 * kMs, keys);
    }
    if (frame == 12) DecodeKeyBytes(decoder, "\x1b]4;1;rgb:cd/00/00\x1b\\\x1b[?64;1c", now, keys);
    if (downAt < 0 && !decoder.paste.active) {
      downAt = now;
      DecodeKeyBytes(decoder, "\x1b[B", now, keys);
    }
  }
  ExpireKeyBytes(decoder, now + 10 * kStringTimeoutMicros, keys);
  EXPECT_EQ(keys, (K{"a", "b", keys::kDown}));
  EXPECT_GE(downAt, kStringTimeoutMicros);
  EXPECT_LE(downAt, kStringTimeoutMicros + 100 * kMs);
  EXPECT_EQ(decoder.reports.size(), 42u);
}

}  // namespace
