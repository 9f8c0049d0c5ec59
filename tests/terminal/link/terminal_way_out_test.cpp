#include "terminal/link/terminal_way_out.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/cp437.h"
#include "platform/vga.h"
#include "support/cell_sight.h"
#include "support/emulated_terminal.h"
#include "terminal/drawing/terminal_encoding.h"
#include "terminal/input/key_decoder.h"
#include "terminal/terminal_probe.h"

namespace {

struct AnswerCase {
  const char* report;
  int entry;             // the entry the answer is about
  const char* kept;      // what is kept for it ("" none)
};

// Answers as terminals give them, and answers whose colour is not sent back
// (only a colour in the one form every terminal sets is ever echoed).
TEST(UserPalette, KeepsEachEntryAsAnsweredAndNothingButColours) {
  const AnswerCase cases[] = {
      {"\x1b]4;1;rgb:cdcd/0000/0000\x1b\\", 1, "rgb:cdcd/0000/0000"},  // xterm
      {"\x1b]4;2;rgb:00/cd/00\x1b\\", 2, "rgb:00/cd/00"},              // kitty
      {"\x1b]4;3;rgb:a/b/c\a", 3, "rgb:a/b/c"},                       // ended by BEL
      {"\x1b]4;15;rgb:FFFF/ffff/FfFf\x1b\\", 15, "rgb:FFFF/ffff/FfFf"},
      {"\x1b]4;4;#0000ee\x1b\\", 4, ""},
      {"\x1b]4;5;rgb:12345/0/0\x1b\\", 5, ""},
      {"\x1b]4;6;rgb:00/00\x1b\\", 6, ""},
      {"\x1b]4;7;rgb:00/00/00;\x1b\\", 7, "rgb:00/00/00"},
      {"\x1b]4;8;rgb:00/00/0g\x1b\\", 8, ""},
      {"\x1b]4;9;rgb:00/00/00\x1b[31m\x1b\\", 9, ""},
      {"\x1b]4;009;rgb:00/00/00\x1b\\", 9, ""},
  };
  for (const AnswerCase& c : cases) {
    UserPalette palette;
    EXPECT_TRUE(ReadPaletteAnswer(palette, c.report)) << c.report + 1;
    EXPECT_EQ(palette.entries[c.entry], c.kept) << c.report + 1;
  }
  UserPalette several;  // one answer holding several entries; 16 and beyond are not ours
  EXPECT_TRUE(ReadPaletteAnswer(several, "\x1b]4;0;rgb:01/02/03;16;rgb:04/05/06;12;rgb:07/08/09\x1b\\"));
  EXPECT_EQ(several.entries[0], "rgb:01/02/03");
  EXPECT_EQ(several.entries[12], "rgb:07/08/09");
  UserPalette other;
  EXPECT_FALSE(ReadPaletteAnswer(other, "\x1b]11;rgb:0000/0000/0000\x1b\\"));
  EXPECT_FALSE(ReadPaletteAnswer(other, "\x1b[0n"));
  EXPECT_EQ(other, UserPalette{});
}

// A terminal whose palette a script set at run time: the start-up questions
// are answered, the program sets its own colours, and the give-back puts
// every entry back to the user's value, not to the terminal's built-in one.
TEST(UserPalette, GivenBackExactlyAsTheTerminalAnswered) {
  EmulatedTerminal terminal(25, 80);
  terminal.answersPaletteQueries = true;
  terminal.answersOnlyThe16 = true;  // the path of the user's own 16 entries
  terminal.Feed("\x1b]4;0;rgb:10/20/30;1;rgb:ff/00/ff;7;rgb:c0/ff/c0;15;rgb:fe/fd/fc\x1b\\");
  std::vector<int32_t> user;
  for (int entry = 0; entry < 16; ++entry) user.push_back(terminal.PaletteEntry(entry));

  // One OSC 4 asks for all 16, inside the fence of the start-up questions.
  const std::string probe = ProbeBytes({});
  EXPECT_LT(probe.find("\x1b]4;0;?;1;?;2;?;3;?;4;?;5;?;6;?;7;?;8;?;9;?;10;?;11;?;12;?;13;?;14;?;15;?\x1b\\"),
            probe.find("\x1b[c"));
  terminal.Feed(probe);
  KeyDecoder decoder;
  std::vector<std::string> keys;
  DecodeKeyBytes(decoder, terminal.TakeReplies(), 0, keys);
  EXPECT_TRUE(keys.empty());
  TerminalAnswers answers;
  for (const std::string& report : decoder.reports) ReadAnswer(answers, report);
  ASSERT_TRUE(answers.paletteQuery);
  const TerminalFeatures features = DecideFeatures(answers, {});
  ASSERT_EQ(features.palette, PaletteControl::kXterm);

  std::vector<PaletteEntryColour> programColours;
  for (int entry = 0; entry < 16; ++entry) programColours.push_back({entry, 0x123456 + entry});
  terminal.Feed(PaletteEntryBytes(PaletteControl::kXterm, programColours));
  const std::string giveBack = GiveBackBytes(features, answers.userPalette);
  EXPECT_EQ(giveBack.find("\x1b]104"), std::string::npos) << "every entry answered";
  terminal.Feed(giveBack);
  for (int entry = 0; entry < 16; ++entry) EXPECT_EQ(terminal.PaletteEntry(entry), user[entry]) << entry;

  // Entries that did not answer are reset, the others set.
  UserPalette half;
  for (int entry = 0; entry < 8; ++entry) half.entries[entry] = answers.userPalette.entries[entry];
  const std::string partly = PaletteGiveBackBytes(half);
  EXPECT_TRUE(partly.starts_with("\x1b]4;0;rgb:1010/2020/3030;1;rgb:ffff/0000/ffff;2;")) << partly.substr(1);
  EXPECT_TRUE(partly.ends_with(";7;rgb:c0c0/ffff/c0c0\x1b\\\x1b]104;8;9;10;11;12;13;14;15\x1b\\")) << partly.substr(1);
}

Frame PictureFrame() {
  ResetVirtualVga();
  Frame frame;
  frame.colours = VgaTextColours();
  // Every glyph in every colour pair somewhere, half and full blocks among
  // them, some blinking.
  for (int cell = 0; cell < kScreenRows * kScreenColumns; ++cell) {
    const uint8_t glyphs[] = {' ', 'K', 0xDB, 0xDC, 0xDF, 0xDD, 0xDE, 0xB1, 0xC4, 0xFF};
    frame.cells[2 * cell] = glyphs[cell % 10];
    frame.cells[2 * cell + 1] = static_cast<uint8_t>((cell * 7 + cell / 80) % 256);
  }
  frame.cursorRow = 9;
  frame.cursorVisible = true;
  return frame;
}

CellSight SightOf(const EmulatedTerminal& terminal, int row, int column) {
  return {terminal.GlyphAt(row, column), terminal.ForegroundAt(row, column), terminal.BackgroundAt(row, column),
          terminal.BlinkAt(row, column)};
}

// A terminal with the 256-colour table answers for the grey ramp's top: the
// picture is drawn and faded in entries 240-255, looks as on the palette of
// 16, and the way out gives those entries back as answered; the user's 16
// are never written, so a link dropped mid-fade leaves them as they were.
TEST(GreyRampPath, DrawsInTheRampAndGivesItBackLeavingTheSixteen) {
  EmulatedTerminal terminal(25, 80);
  terminal.answersPaletteQueries = true;
  terminal.Feed("\x1b]4;3;rgb:12/34/56;250;rgb:65/43/21\x1b\\");
  std::vector<int32_t> user;
  for (int entry = 0; entry < 256; ++entry) user.push_back(terminal.PaletteEntry(entry));
  terminal.Feed(ProbeBytes({}));
  KeyDecoder decoder;
  std::vector<std::string> keys;
  DecodeKeyBytes(decoder, terminal.TakeReplies(), 0, keys);
  TerminalAnswers answers;
  for (const std::string& report : decoder.reports) ReadAnswer(answers, report);
  EXPECT_EQ(answers.userPalette.greyRampTop[10], "rgb:6565/4343/2121");
  const TerminalFeatures features = DecideFeatures(answers, {});
  ASSERT_EQ(features.paletteBase, kGreyRampTop);
  TerminalSetting door;
  door.door = true;
  EXPECT_EQ(DecideFeatures(answers, door).paletteBase, 0) << "a BBS caller gets the PC's own ANSI";

  TerminalScreen screen = NewTerminalScreen(features);
  const Frame frame = PictureFrame();
  const std::string bytes = RenderFrame(screen, frame);
  EXPECT_NE(bytes.find("38;5;24"), std::string::npos);
  EXPECT_EQ(bytes.find("\x1b]4;0;"), std::string::npos);
  terminal.Feed(bytes);
  TerminalAnswers onlySixteen;
  onlySixteen.paletteQuery = true;
  TerminalScreen sixteen = NewTerminalScreen(DecideFeatures(onlySixteen, {}));
  EmulatedTerminal reference(25, 80);
  reference.Feed(RenderFrame(sixteen, frame));
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_TRUE(SameSight(SightOf(terminal, row, column), SightOf(reference, row, column)))
          << row << "," << column << ": " << SightKey(SightOf(terminal, row, column));
    }
  }
  for (int entry = 0; entry < 16; ++entry) EXPECT_EQ(terminal.PaletteEntry(entry), user[entry]) << entry;

  terminal.Feed(GiveBackBytes(features, answers.userPalette));
  for (int entry = 0; entry < 256; ++entry) EXPECT_EQ(terminal.PaletteEntry(entry), user[entry]) << entry;
  // Entries of the ramp that did not answer are reset by number.
  EXPECT_EQ(PaletteGiveBackBytes(UserPalette{}, kGreyRampTop), "\x1b]104;240;241;242;243;244;245;246;247;248;249;250;"
                                                              "251;252;253;254;255\x1b\\");
  UserPalette odd;
  EXPECT_TRUE(ReadPaletteAnswer(odd, "\x1b]4;0240;rgb:1/2/3;016;rgb:1/2/3;239;rgb:1/2/3;256;rgb:1/2/3\x1b\\"));
  EXPECT_EQ(odd, UserPalette{}) << "only 0-15 and 240-255, written plainly";
}

// The picture drawn with the program's palette, then drawn again in direct
// colour and the palette given back: it looks as it did a moment before, in
// 24-bit colour; in 256 colours no cell is left in a palette entry.
TEST(DirectColourRedraw, PictureKeepsItsColoursWhenThePaletteChangesBack) {
  for (const bool trueColour : {true, false}) {
    TerminalFeatures features;
    features.depth = ColourDepth::kIndexed16;
    features.palette = PaletteControl::kXterm;
    features.repeatCharacter = features.editCharacters = features.synchronizedOutput = true;
    TerminalScreen screen = NewTerminalScreen(features);
    EmulatedTerminal terminal(25, 80);
    Frame frame = PictureFrame();
    for (Rgb& colour : frame.colours) colour.green = static_cast<uint8_t>(colour.green / 2);  // mid-fade
    terminal.Feed(RenderFrame(screen, frame));
    std::vector<CellSight> before;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) before.push_back(SightOf(terminal, row, column));
    }

    const std::string redraw = DirectColourRedraw(screen, frame, trueColour);
    ASSERT_FALSE(redraw.empty());
    terminal.Feed(redraw);
    terminal.Feed(GiveBackBytes(features, UserPalette{}));
    EXPECT_EQ(terminal.paletteResets, 1);
    EXPECT_EQ(terminal.CursorRow(), 9);
    int faults = 0;
    for (int row = 1; row <= 25 && faults < 5; ++row) {
      for (int column = 1; column <= 80 && faults < 5; ++column) {
        const CellSight after = SightOf(terminal, row, column);
        const int fgIndex = terminal.ForegroundIndexAt(row, column), bgIndex = terminal.BackgroundIndexAt(row, column);
        const bool direct = bgIndex < 0 || bgIndex >= 16;
        const bool sameLook = !trueColour || SameSight(after, before[(row - 1) * 80 + column - 1]);
        if (!direct || !sameLook || (fgIndex >= 0 && fgIndex < 16 && after.glyph != U' ')) {
          ADD_FAILURE() << (trueColour ? "24-bit" : "256") << " row " << row << " column " << column << ": "
                        << SightKey(after) << " was " << SightKey(before[(row - 1) * 80 + column - 1]);
          ++faults;
        }
      }
    }
  }
  // Without the terminal's palette in use nothing needs drawing again; a
  // door's caller is sent plain ANSI only.
  TerminalScreen plain = NewTerminalScreen(TerminalFeatures{});
  RenderFrame(plain, PictureFrame());
  EXPECT_EQ(DirectColourRedraw(plain, PictureFrame(), true), "");
  TerminalFeatures caller;
  caller.depth = ColourDepth::kIndexed16;
  caller.palette = PaletteControl::kXterm;
  caller.plainAnsi = true;
  TerminalScreen door = NewTerminalScreen(caller);
  RenderFrame(door, PictureFrame());
  EXPECT_EQ(DirectColourRedraw(door, PictureFrame(), false), "");
}

}  // namespace
