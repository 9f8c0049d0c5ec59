#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace {

struct Utf8Case {
  std::string bytes;
  size_t length;     // 0: more bytes may still complete it
  int32_t codePoint;  // -1: no character; length bytes are dropped
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << testing::PrintToString(c.bytes); }

class Utf8Reader : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Reader, ReadsShortestFormsOnly) {
  const Utf8Character character = NextUtf8Character(GetParam().bytes);
  EXPECT_EQ(character.length, GetParam().length);
  EXPECT_EQ(character.codePoint, GetParam().codePoint);
}

// The first and last character of every length and around the surrogates
// pass; longer forms of shorter characters, surrogates and values above
// U+10FFFF are refused at the byte that shows it, with what came before it.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Utf8Reader,
    ::testing::Values(Utf8Case{"\x7f", 1, 0x7F}, Utf8Case{"\xc2\x80", 2, 0x80}, Utf8Case{"\xdf\xbf", 2, 0x7FF},
                      Utf8Case{"\xe0\xa0\x80", 3, 0x800}, Utf8Case{"\xed\x9f\xbf", 3, 0xD7FF},
                      Utf8Case{"\xee\x80\x80", 3, 0xE000}, Utf8Case{"\xef\xbf\xbf", 3, 0xFFFF},
                      Utf8Case{"\xf0\x90\x80\x80", 4, 0x10000}, Utf8Case{"\xf4\x8f\xbf\xbf", 4, 0x10FFFF},
                      Utf8Case{"\xc0\xaf", 1, -1}, Utf8Case{"\xc1\xbf", 1, -1},
                      Utf8Case{"\xe0\x80\xaf", 1, -1}, Utf8Case{"\xe0\x9f\xbf", 1, -1},
                      Utf8Case{"\xf0\x80\x81\x81", 1, -1}, Utf8Case{"\xf0\x8f\xbf\xbf", 1, -1},
                      Utf8Case{"\xed\xa0\x80", 1, -1}, Utf8Case{"\xed\xbf\xbf", 1, -1},
                      Utf8Case{"\xf4\x90\x80\x80", 1, -1}, Utf8Case{"\xf5\x80\x80\x80", 1, -1},
                      Utf8Case{"\xe2\x96" "a", 2, -1}, Utf8Case{"\x80", 1, -1},
                      Utf8Case{"\xe2\x96", 0, -1}, Utf8Case{"\xf0\x9f\x98", 0, -1}));

TEST(Utf8ToCp437, DropsWhatIsNoCharacterAndKeepsTheRest) {
  EXPECT_EQ(Utf8ToCp437("a\xe0\x80\xaf" "b\xed\xa0\x80" "c\xf4\x90\x80\x80" "d░"), "abcd\xb0");
}

}  // namespace
