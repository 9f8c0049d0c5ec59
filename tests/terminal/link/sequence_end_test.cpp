#include "terminal/link/sequence_end.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A frame cut after each of its bytes: what finishes the sequence open at
// the cut is exactly the rest of that sequence, and nothing where the cut
// falls between sequences.
struct CutCase {
  const char* name;
  std::string sent;
  std::string unsent;
  size_t rest;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class CutFrames : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutFrames, FinishOnlyTheOpenSequence) {
  const CutCase& c = GetParam();
  SequenceState state = SequenceState::kGround;
  FollowSequence(state, c.sent);
  EXPECT_EQ(SequenceRestLength(state, c.unsent), c.rest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutFrames,
    ::testing::Values(CutCase{"BetweenGlyphs", "\x1b[1;1H\xdb\xdb", "\xdb\x1b[0m", 0},
                      CutCase{"AfterEsc", "ab\x1b", "[38;5;17mxy", 9},
                      CutCase{"InsideCsiParameters", "\x1b[38;5", ";17m\x1b[2J", 4},
                      CutCase{"BeforeTheFinalByte", "\x1b[?25", "l", 1},
                      CutCase{"InsideAnOscEndedByBel", "\x1b]4;1;rgb:", "aa/00/00\x07" "x", 9},
                      CutCase{"InsideAnOscEndedBySt", "\x1b]4;1;rgb:aa", "/00/00\x1b\\x", 8},
                      CutCase{"BetweenEscAndBackslashOfSt", "\x1bP$qm\x1b", "\\x", 1},
                      CutCase{"CharsetDesignation", "\x1b(", "Bx", 1},
                      CutCase{"NoEndInTheQueue", "\x1b[1;", "2", 0},
                      CutCase{"AfterAWholeSequence", "\x1b[0m", "\x1b[1m", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
