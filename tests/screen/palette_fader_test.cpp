#include "screen/palette_fader.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/vga.h"
#include "screen/art_images.h"
#include "shell/main_loop.h"
#include "support/headless_run.h"

namespace {

using Palette = std::array<PaletteEntry, 256>;

Palette ReadPalette() {
  Palette palette;
  for (int index = 0; index < 256; ++index) ReadPaletteEntry(index, palette[index]);
  return palette;
}

constexpr int kProbe = 200;  // an entry above the text colours

// Runs body with the default palette, entry kProbe set to probe, and the
// probe entry read back at every presented frame (one frame per fade step).
std::vector<PaletteEntry> ProbeFrames(const PaletteEntry& probe, const std::function<void()>& body) {
  HeadlessPlatform platform;
  std::vector<PaletteEntry> seen;
  platform.onPresent = [&](const Frame&) {
    PaletteEntry entry;
    ReadPaletteEntry(kProbe, entry);
    seen.push_back(entry);
  };
  RunHeadless(platform, [&] {
    WritePaletteEntry(kProbe, probe);
    body();
  });
  return seen;
}

TEST(PaletteFader, FadeOutSnapshotsAndBlacksOutAndFadeInRestoresEveryEntry) {
  HeadlessPlatform platform;
  Palette before{}, faded{}, restored{};
  SavedPaletteTable saved;
  RunHeadless(platform, [&] {
    WritePaletteEntry(kProbe, {63, 0, 10});
    WritePaletteEntry(255, {1, 62, 33});
    before = ReadPalette();
    FadeOut();
    faded = ReadPalette();
    saved = SavedPalette();
    FadeIn();
    restored = ReadPalette();
  });
  for (int index = 0; index < 256; ++index) {
    SCOPED_TRACE(testing::Message() << "entry " << index);
    EXPECT_EQ(faded[index], (PaletteEntry{0, 0, 0}));
    EXPECT_EQ((PaletteEntry{saved.red[index], saved.green[index], saved.blue[index]}), before[index]);
    EXPECT_EQ(restored[index], before[index]);
  }
  EXPECT_EQ(before[63], (PaletteEntry{63, 63, 63}));  // the snapshot holds the real colours
  EXPECT_EQ(before[20], (PaletteEntry{42, 21, 0}));
}

TEST(PaletteFader, FadeOutLowersEachComponentByOneAStep) {
  const std::vector<PaletteEntry> seen = ProbeFrames({63, 0, 10}, [] { FadeOut(); });
  ASSERT_EQ(seen.size(), 64u);
  EXPECT_EQ(seen[0], (PaletteEntry{62, 0, 9}));   // after step 1
  EXPECT_EQ(seen[8], (PaletteEntry{54, 0, 1}));   // after step 9
  EXPECT_EQ(seen[9], (PaletteEntry{53, 0, 0}));   // blue stays at 0
  EXPECT_EQ(seen[61], (PaletteEntry{1, 0, 0}));   // after step 62
  EXPECT_EQ(seen[62], (PaletteEntry{0, 0, 0}));   // black after step 63
  EXPECT_EQ(seen[63], (PaletteEntry{0, 0, 0}));
}

TEST(PaletteFader, FadeInRaisesEachComponentToItsSavedValueAndStops) {
  const std::vector<PaletteEntry> seen = ProbeFrames({10, 20, 30}, [] {
    FadeOut();
    FadeIn();
  });
  ASSERT_EQ(seen.size(), 128u);
  const auto afterFadeInStep = [&](int step) { return seen[64 + step - 1]; };
  EXPECT_EQ(afterFadeInStep(1), (PaletteEntry{1, 1, 1}));
  EXPECT_EQ(afterFadeInStep(10), (PaletteEntry{10, 10, 10}));
  EXPECT_EQ(afterFadeInStep(20), (PaletteEntry{10, 20, 20}));
  EXPECT_EQ(afterFadeInStep(30), (PaletteEntry{10, 20, 30}));
  for (int step = 31; step <= 64; ++step) EXPECT_EQ(afterFadeInStep(step), (PaletteEntry{10, 20, 30}));
}

TEST(PaletteFader, FadeInNeverLowersAComponent) {
  // Saved (10, 20, 30); before the fade-in red and blue stand above it.
  const std::vector<PaletteEntry> seen = ProbeFrames({10, 20, 30}, [] {
    FadeOut();
    WritePaletteEntry(kProbe, {40, 5, 63});
    FadeIn();
  });
  ASSERT_EQ(seen.size(), 128u);
  EXPECT_EQ(seen[64], (PaletteEntry{40, 6, 63}));
  EXPECT_EQ(seen.back(), (PaletteEntry{40, 20, 63}));
}

TEST(PaletteFader, FadeInBeforeAnyFadeOutChangesNothing) {
  HeadlessPlatform platform;
  Palette before{}, after{};
  RunHeadless(platform, [&] {
    WritePaletteEntry(kProbe, {63, 0, 10});
    before = ReadPalette();
    FadeIn();
    after = ReadPalette();
  });
  EXPECT_EQ(after, before);
}

TEST(PaletteFader, EveryEntryAccessResetsThePixelMask) {
  HeadlessPlatform platform;
  std::array<Rgb, 16> shown{};
  int mask = -1;
  RunHeadless(platform, [&] {
    OutPort(kDacPixelMaskPort, 0x00);  // left so by an earlier program: every colour shows entry 0
    FadeOut();
    FadeIn();
    mask = InPort(kDacPixelMaskPort);
    shown = VgaTextColours();
  });
  EXPECT_EQ(mask, 0xFF);
  EXPECT_EQ(shown[15], (Rgb{255, 255, 255}));
}

TEST(PaletteFader, WaitForRetraceReturnsOnceARetraceAndPacesAFadeAtSeventyHertz) {
  HeadlessPlatform platform;
  std::vector<int64_t> stepTimes;
  platform.onPresent = [&](const Frame&) { stepTimes.push_back(platform.nowMicros); };
  int64_t afterTwoWaits = 0;
  RunHeadless(platform, [&] {
    WaitForRetrace();  // the retrace at time 0 is in progress: at once
    WaitForRetrace();  // the next one begins 1/70 s later
    afterTwoWaits = platform.nowMicros;
    FadeOut();
  });
  EXPECT_EQ(afterTwoWaits, 14286);
  ASSERT_EQ(stepTimes.size(), 64u);
  for (size_t step = 1; step < stepTimes.size(); ++step) {
    EXPECT_NEAR(stepTimes[step] - stepTimes[step - 1], 14286, 1) << "step " << step;
  }
  // One step at each of the next 64 retraces: about 0.91 s.
  EXPECT_EQ(stepTimes.back() - afterTwoWaits, 914286);
}

// The VGA's default text colours: what the main screen must look like
// once it has faded in.
const std::array<Rgb, 16> kDefaultTextColours = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

int Brightness(const Frame& frame) {
  int sum = 0;
  for (const Rgb& colour : frame.colours) sum += colour.red + colour.green + colour.blue;
  return sum;
}

TEST(PaletteFader, StartUpFadesOutAndFadesInOnTheMainScreen) {
  HeadlessPlatform platform;
  platform.recordFrames = true;
  const HeadlessOutcome outcome = RunHeadless(platform, [] { Session session; RunMainLoop(session); });
  ASSERT_TRUE(outcome.keysExhausted);
  // 64 frames fading out, 64 fading in, then the menu waits for a key.
  ASSERT_EQ(platform.frames.size(), 129u);
  const std::vector<Frame>& frames = platform.frames;
  for (int i = 1; i < 64; ++i) EXPECT_LE(Brightness(frames[i]), Brightness(frames[i - 1])) << "frame " << i;
  EXPECT_LT(Brightness(frames[0]), Brightness(Frame{.colours = kDefaultTextColours}));
  EXPECT_EQ(Brightness(frames[63]), 0);
  ScreenCells mainScreen{};
  {
    HeadlessPlatform painter;
    RunHeadless(painter, [] {
      SetColor(15, 0);
      ClearScreen();
      PaintMainImage();
    });
    mainScreen = Console().cells;
  }
  for (int i = 64; i < 128; ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i);
    EXPECT_GE(Brightness(frames[i]), Brightness(frames[i - 1]));
    EXPECT_TRUE(frames[i].cells == mainScreen);  // painted while black, before the fade-in
    EXPECT_FALSE(frames[i].cursorVisible);
  }
  EXPECT_GT(Brightness(frames[64]), 0);
  EXPECT_EQ(frames[127].colours, kDefaultTextColours);
  const Frame& last = frames.back();
  EXPECT_EQ(last.colours, kDefaultTextColours);
  EXPECT_TRUE(std::equal(mainScreen.begin(), mainScreen.begin() + 16 * 160, last.cells.begin()));
  EXPECT_EQ(RowText(last.cells, 17, 26, 53), "     artist application     ");
}

}  // namespace
