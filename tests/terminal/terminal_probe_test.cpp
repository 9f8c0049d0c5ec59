/*
 * Tests the terminal probe from both ends. ReadAnswer folds each reply into one TerminalAnswers,
 * and ProbeBytes and PaletteEntriesProbeBytes build the queries. DecideFeatures combines the
 * answers with a TerminalSetting into TerminalFeatures, whose start and reset bytes are then
 * checked. The pacing test drives one FramePacing through FrameSent, FenceAsked, FenceAnswered and
 * CheckFences, and after each step checks what MaySendFrame, FenceWanted and NextFrameChance
 * allow. Times are in microseconds; for MaySendFrame and FenceWanted the first time is now and the
 * second is when the frame was presented.
 */
#include "terminal/terminal_probe.h"

#include <gtest/gtest.h>

#include "terminal/link/frame_pacing.h"

namespace {

// Answers as terminals give them, each read into the answers.
TEST(ReadAnswer, TakesEachAnswerForm) {
  // One TerminalAnswers gathers every reply in turn, and a field no reply has set keeps its
  // default, as the -1 and false checks made before the keyboard and attribute replies show.
  TerminalAnswers answers;
  ReadAnswer(answers, "\x1b]4;0;rgb:0000/0000/0000\x1b\\");
  EXPECT_TRUE(answers.paletteQuery);
  ReadAnswer(answers, "\x1b[?2026;2$y");
  EXPECT_EQ(answers.synchronizedOutput, 2);
  ReadAnswer(answers, "\x1bP1$r6 q\x1b\\");
  EXPECT_EQ(answers.cursorStyle, 6);
  ReadAnswer(answers, "\x1b[0n");
  EXPECT_TRUE(answers.statusReport);
  EXPECT_EQ(answers.keyboardFlags, -1);
  // A keyboard reply of 0 flags still counts as an answer: keyboardFlags moves from -1, meaning
  // unanswered, to 0, and that is what later lets DecideFeatures turn on key disambiguation.
  ReadAnswer(answers, "\x1b[?0u");
  EXPECT_EQ(answers.keyboardFlags, 0);
  // A cursor position report gives the size: row 50 and column 132 become rows and columns, the
  // form of reply the size query's move to 999;999 asks for.
  ReadAnswer(answers, "\x1b[50;132R");
  EXPECT_EQ(answers.rows, 50);
  EXPECT_EQ(answers.columns, 132);
  EXPECT_FALSE(answers.deviceAttributes);
  // The class is the first parameter of the attributes reply, here 64; the other parameters are
  // not checked.
  ReadAnswer(answers, "\x1b[?64;1;2;6;9;15;18;21;22c");
  EXPECT_TRUE(answers.deviceAttributes);
  EXPECT_EQ(answers.terminalClass, 64);

  TerminalAnswers bbs;  // a BBS terminal's own form of device attributes
  // The '=' form marks the attributes as answered but gives no class, so terminalClass stays 0.
  ReadAnswer(bbs, "\x1b[=67;84;101;114;109;1;316c");
  EXPECT_TRUE(bbs.deviceAttributes);
  EXPECT_EQ(bbs.terminalClass, 0);

  TerminalAnswers refused;  // a request the terminal does not know, a mode it does not have
  // A '0$r' status reply leaves cursorStyle at -1, a mode reply of 0 is stored as 0, and a colour
  // reply for OSC 11 rather than for palette entry OSC 4 does not count as a palette answer.
  ReadAnswer(refused, "\x1bP0$r\x1b\\");
  ReadAnswer(refused, "\x1b[?2026;0$y");
  ReadAnswer(refused, "\x1b]11;rgb:0000/0000/0000\x07");
  EXPECT_EQ(refused.cursorStyle, -1);
  EXPECT_EQ(refused.synchronizedOutput, 0);
  EXPECT_FALSE(refused.paletteQuery);
}

TEST(ProbeBytes, AsksTheFenceLastAndSparesTheConsoleTheStrings) {
  // With default options the palette, synchronized-output and cursor-style queries are in, while
  // the size report (6n) and the keyboard query (?u) stay out until asked for; the attributes
  // query ends the bytes in every variant.
  const std::string full = ProbeBytes({});
  EXPECT_TRUE(full.ends_with("\x1b[c"));
  EXPECT_NE(full.find("\x1b]4;0;?"), std::string::npos);
  EXPECT_NE(full.find("\x1b[?2026$p"), std::string::npos);
  EXPECT_NE(full.find("\x1bP$q q"), std::string::npos);
  EXPECT_EQ(full.find("6n"), std::string::npos);
  // With terminalStrings off no OSC or DCS string goes out; size on adds a move to row and column
  // 999 and then a position report, whose reply gives the screen size.
  const std::string console = ProbeBytes({.terminalStrings = false, .size = true});
  EXPECT_EQ(console.find("\x1b]"), std::string::npos);
  EXPECT_EQ(console.find("\x1bP"), std::string::npos);
  EXPECT_NE(console.find("\x1b[999;999H\x1b[6n"), std::string::npos);
  EXPECT_EQ(full.find("\x1b[?u"), std::string::npos);
  const std::string keyboard = ProbeBytes({.keyboardProtocol = true});
  EXPECT_NE(keyboard.find("\x1b[?u"), std::string::npos);
  EXPECT_TRUE(keyboard.ends_with("\x1b[c"));
}

// The second round for a terminal that answers only a query of one entry:
// sixteen such queries, then the fence; their answers fill the palette.
TEST(ProbeBytes, AsksTheEntriesOneByOneAndTakesTheirAnswers) {
  // Queries go one entry at a time from 0, reach 15 and end with 255 before the attributes query,
  // each closed with ESC backslash; no query names more than one entry.
  const std::string bytes = PaletteEntriesProbeBytes();
  EXPECT_TRUE(bytes.starts_with("\x1b]4;0;?\x1b\\\x1b]4;1;?\x1b\\"));
  EXPECT_NE(bytes.find("\x1b]4;15;?\x1b\\"), std::string::npos);
  EXPECT_TRUE(bytes.ends_with("\x1b]4;255;?\x1b\\\x1b[c")) << "the grey ramp's top, then the fence";
  EXPECT_EQ(bytes.find(";?;"), std::string::npos);
  TerminalAnswers answers;
  // Replies here end with BEL rather than ESC backslash, and each entry's colour is kept as the
  // reply's text.
  for (int entry = 0; entry < 16; ++entry) {
    ReadAnswer(answers, "\x1b]4;" + std::to_string(entry) + ";rgb:1010/2020/3030\x07");
  }
  EXPECT_TRUE(answers.paletteQuery);
  EXPECT_EQ(answers.userPalette.entries[15], "rgb:1010/2020/3030");
}


// One row of the table: the answers and setting fed to DecideFeatures, and the depth, palette
// control, repeat and plain-ANSI values expected back.
struct FeatureCase {
  const char* name;
  TerminalAnswers answers;
  TerminalSetting setting;
  ColourDepth depth;
  PaletteControl palette;
  bool repeat;
  bool plainAnsi;
};

// Lets gtest name a failing case by its name instead of dumping its bytes.
void PrintTo(const FeatureCase& c, std::ostream* os) { *os << c.name; }

// Answers as from an xterm-like terminal: attributes of class 64, a status report and cursor style
// 2, with a palette answer only when asked for.
TerminalAnswers Xterm(bool palette) {
  TerminalAnswers answers;
  answers.deviceAttributes = true;
  answers.terminalClass = 64;
  answers.paletteQuery = palette;
  answers.cursorStyle = 2;
  answers.statusReport = true;
  return answers;
}

// Builds a TerminalSetting from its fields in order; the defaults mean no console, no console
// palette, no door and automatic colours.
TerminalSetting Setting(bool trueColour, bool linuxConsole = false, bool consolePalette = false, bool door = false,
                        ColourChoice colours = ColourChoice::kAuto) {
  TerminalSetting setting;
  setting.trueColourSaid = trueColour;
  setting.linuxConsole = linuxConsole;
  setting.consolePalette = consolePalette;
  setting.door = door;
  setting.colours = colours;
  return setting;
}

class Decide : public ::testing::TestWithParam<FeatureCase> {};

TEST_P(Decide, ChoosesThePathFromTheAnswers) {
  const FeatureCase& c = GetParam();
  const TerminalFeatures features = DecideFeatures(c.answers, c.setting);
  EXPECT_EQ(features.depth, c.depth);
  EXPECT_EQ(features.palette, c.palette);
  EXPECT_EQ(features.repeatCharacter, c.repeat);
  EXPECT_EQ(features.plainAnsi, c.plainAnsi);
  // The cursor style passes through as answered, so rows without answers expect -1.
  EXPECT_EQ(features.userCursorStyle, c.answers.cursorStyle);
}

// Read together, the rows show the following. A palette answer takes Indexed16 with xterm control
// even where true colour is said. ColourChoice overrides both the answers and that claim. The
// Linux console, a door caller and a request for 16 colours each set plainAnsi. repeatCharacter is
// true only in the rows built with Xterm answers.
INSTANTIATE_TEST_SUITE_P(
    Cases, Decide,
    ::testing::Values(
        FeatureCase{"XtermWithPalette", Xterm(true), Setting(true), ColourDepth::kIndexed16, PaletteControl::kXterm,
                    true, false},
        FeatureCase{"XtermWithoutPalette", Xterm(false), Setting(true), ColourDepth::kTrueColour,
                    PaletteControl::kNone, true, false},
        FeatureCase{"NoAnswersNoColorterm", TerminalAnswers{}, Setting(false), ColourDepth::kPalette256,
                    PaletteControl::kNone, false, false},
        FeatureCase{"LinuxConsoleWithPalette", TerminalAnswers{}, Setting(false, true, true),
                    ColourDepth::kIndexed16, PaletteControl::kLinuxConsole, false, true},
        FeatureCase{"LinuxConsoleElsewhere", TerminalAnswers{}, Setting(false, true), ColourDepth::kAnsi16,
                    PaletteControl::kNone, false, true},
        FeatureCase{"DoorCallerWithoutPalette", TerminalAnswers{}, Setting(false, false, false, true),
                    ColourDepth::kAnsi16, PaletteControl::kNone, false, true},
        FeatureCase{"DoorCallerWithPalette", Xterm(true), Setting(false, false, false, true),
                    ColourDepth::kIndexed16, PaletteControl::kXterm, true, true},
        FeatureCase{"SixteenAskedFor", Xterm(true), Setting(true, false, false, false, ColourChoice::k16),
                    ColourDepth::kAnsi16, PaletteControl::kNone, true, true},
        FeatureCase{"TrueColourAskedFor", TerminalAnswers{}, Setting(false, false, false, false, ColourChoice::kTrueColour),
                    ColourDepth::kTrueColour, PaletteControl::kNone, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The disambiguate mode is pushed where the terminal told its flags, never
// for a BBS caller, and is no part of the reset bytes: it is popped last.
TEST(DecideFeatures, DisambiguatesKeysWhereTheFlagsWereAnswered) {
  // Xterm answers leave keyboardFlags at -1, so disambiguation stays off until the flags reply is
  // set to 0.
  TerminalAnswers answers = Xterm(true);
  EXPECT_FALSE(DecideFeatures(answers, Setting(true)).disambiguateKeys);
  answers.keyboardFlags = 0;
  const TerminalFeatures features = DecideFeatures(answers, Setting(true));
  EXPECT_TRUE(features.disambiguateKeys);
  EXPECT_FALSE(DecideFeatures(answers, Setting(false, false, false, true)).disambiguateKeys);
  // With disambiguation on, the start bytes push flags 1; without it they hold no 'u' at all.
  EXPECT_NE(TerminalStartBytes(features).find("\x1b[>1u"), std::string::npos);
  EXPECT_EQ(TerminalResetBytes(features).find("\x1b[<u"), std::string::npos);
  EXPECT_EQ(TerminalStartBytes(DecideFeatures(Xterm(true), Setting(true))).find("u"), std::string::npos);
}

// A frame goes out at the start of the refresh after it was presented, and
// not while the terminal has not taken the last one or may not yet show it.
TEST(FramePacing, AtTheNextRefreshAndNotWhileTheLastIsOnItsWay) {
  FramePacing pacing;
  // FrameDue gives the next refresh start after the presented time. The two values put refresh
  // starts at multiples of 14286, and a time that falls on a boundary waits for the following one.
  EXPECT_EQ(FrameDue(1000), 14286);
  EXPECT_EQ(FrameDue(14286), 28572) << "presented as a refresh began: shown at the next";
  // The arguments are now, the presented time and whether bytes are still queued; at 5000, the
  // frame from 1000 is not due until 14286.
  EXPECT_FALSE(MaySendFrame(pacing, 5000, 1000, false)) << "the same refresh";
  EXPECT_EQ(NextFrameChance(pacing, 1000, false), 14286);
  EXPECT_TRUE(MaySendFrame(pacing, 14286, 1000, false));
  EXPECT_FALSE(MaySendFrame(pacing, 30000, 1000, true)) << "bytes still queued";
  // While bytes are queued no time can be given, so -1 is returned.
  EXPECT_EQ(NextFrameChance(pacing, 1000, true), -1);

  // Where the terminal answers fences: a frame due within the round trip
  // of the last asks one and waits for its answer; later, it asks nothing.
  pacing.fences = true;
  // settleMicros is how long after a send the last frame is not yet counted as shown, here 100000.
  pacing.settleMicros = 100000;
  FrameSent(pacing, 30000);
  // Presented at 30000, the frame is due at 42858, so at 40000 no fence is wanted. At 60000 it is
  // due, and the last send at 30000 is still within the settle time.
  EXPECT_FALSE(FenceWanted(pacing, 40000, 30000)) << "not yet due";
  EXPECT_TRUE(FenceWanted(pacing, 60000, 30000));
  EXPECT_FALSE(MaySendFrame(pacing, 60000, 30000, false)) << "the last may not be shown yet";
  FenceAsked(pacing, 60000);
  EXPECT_FALSE(FenceWanted(pacing, 60000, 30000)) << "one fence at a time";
  // With a fence out, NextFrameChance also gives -1: only the fence's answer lets the frame go.
  EXPECT_EQ(NextFrameChance(pacing, 30000, false), -1);
  FenceAnswered(pacing);
  EXPECT_TRUE(MaySendFrame(pacing, 70000, 30000, false));
  FrameSent(pacing, 70000);
  // 170000 is 100000 after the send at 70000, exactly the settle time, and that already counts as
  // shown.
  EXPECT_FALSE(FenceWanted(pacing, 70000 + 100000, 80000)) << "a round trip later the last counts as shown";
  EXPECT_TRUE(MaySendFrame(pacing, 70000 + 100000, 80000, false));
  FrameSent(pacing, 200000);
  FenceAsked(pacing, 220000);
  // One microsecond past kFenceGiveUpMicros after the fence was asked, CheckFences turns fences
  // off, and sending goes on without an answer.
  CheckFences(pacing, 220000 + kFenceGiveUpMicros + 1);
  EXPECT_FALSE(pacing.fences) << "a terminal that stopped answering is not waited for";
  EXPECT_TRUE(MaySendFrame(pacing, 220000 + kFenceGiveUpMicros + 1, 220000, false));
  pacing.settleMicros = 0;
  pacing.fences = true;
  pacing.fencesOut = 0;
  FrameSent(pacing, 300000);
  // With settleMicros 0 the send at 300000 counts as shown at once, so no fence is wanted 20000
  // later.
  EXPECT_FALSE(FenceWanted(pacing, 320000, 300000)) << "a fast link asks nothing";
}

}  // namespace
