// The names samples are stored under, made from what a browser sent.
#include <gtest/gtest.h>

#include <string>

#include "board/sample_name.h"

namespace {

TEST(SampleName, UploadedNamesBecomeSafeOnes) {
  struct Case {
    std::string uploaded;
    std::string stored;
  };
  // Directory parts are dropped for either kind of slash. Leading dots and hyphens go, and a name
  // left empty becomes "sample". Control and reserved characters become '_', device names get a
  // leading '_', and trailing spaces and dots are trimmed.
  const Case cases[] = {
      {"logo.ans", "logo.ans"},
      {"../../x", "x"},
      {"..\\..\\boot.ini", "boot.ini"},
      {".htaccess", "htaccess"},
      {"...", "sample"},
      {"", "sample"},
      {std::string("evil\0.zip", 9), "evil_.zip"},
      {"a\r\nb\x1b[2J.ans", "a__b_[2J.ans"},
      {"co<lo>ur:s|?*\".txt", "co_lo_ur_s____.txt"},
      {"CON.txt", "_CON.txt"},
      {"lpt1", "_lpt1"},
      {"  trailing. ", "trailing"},
      {"-rf", "rf"},
      {"p\xc3\xa5l\xc3\xa9.rip", "p\xc3\xa5l\xc3\xa9.rip"},  // UTF-8 kept
      {"bad\xff\xc0.ans", "bad__.ans"},                      // not UTF-8: replaced
  };
  for (const Case& c : cases) EXPECT_EQ(SafeSampleName(c.uploaded), c.stored) << c.uploaded;
}

TEST(SampleName, ALongNameIsCutBeforeItsExtensionAndNeverInsideACharacter) {
  // 300 letters plus ".zip" make 304 bytes. The name is cut to kMaxSampleNameBytes by dropping
  // letters while keeping the extension.
  const std::string stored = SafeSampleName(std::string(300, 'a') + ".zip");
  EXPECT_EQ(stored.size(), kMaxSampleNameBytes);
  EXPECT_TRUE(stored.ends_with("a.zip"));
  std::string accented;
  for (int i = 0; i < 150; ++i) accented += "\xc3\xa9";  // 300 bytes of é
  const std::string cut = SafeSampleName(accented);
  EXPECT_LE(cut.size(), kMaxSampleNameBytes);
  // Each é is two bytes, so an odd length would mean one of them had been split.
  EXPECT_EQ(cut.size() % 2, 0U) << "a character was cut in two";
}

TEST(SampleName, ASecondFileOfOneNameGetsANumber) {
  EXPECT_EQ(NumberedSampleName("logo.ans", 2), "logo-2.ans");
  EXPECT_EQ(NumberedSampleName("readme", 3), "readme-3");
  // The number goes before the last extension only.
  EXPECT_EQ(NumberedSampleName("pack.tar.gz", 2), "pack.tar-2.gz");
}

TEST(SampleName, PercentEncodedNamesAreDecodedAndBrokenOnesRefused) {
  EXPECT_EQ(PercentDecoded("my%20art%2F..%2Fx.ans"), "my art/../x.ans");
  EXPECT_EQ(PercentDecoded("p%C3%A5l.rip"), "p\xc3\xa5l.rip");
  EXPECT_EQ(PercentDecoded("a%00b"), std::string("a\0b", 3));
  // A cut-off or non-hex escape gives an empty string rather than part of a name.
  EXPECT_EQ(PercentDecoded("broken%2"), "");
  EXPECT_EQ(PercentDecoded("broken%zz"), "");
}

}  // namespace
