/*
 * Drives RenderFrame against an emulated terminal and checks what the terminal ends up showing.
 * Each test builds a Frame, which holds pairs of character and attribute bytes plus a palette, and
 * renders it through a TerminalScreen that remembers what it has already sent. The bytes go to
 * EmulatedTerminal, and ExpectShows compares the result cell by cell. Because the screen keeps
 * state between calls, every rendered string must be fed to the terminal in order, or later
 * differences land on a stale picture. ResizeTerminalScreen and ForgetTerminalScreen change that
 * state, and NearestPaletteIndex is checked on its own.
 */
#include "platform/terminal_output.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "platform/vga.h"
#include "support/emulated_terminal.h"

namespace {

Frame BlankFrame() {
  // Resets the virtual VGA first, so the palette read below is the default one rather than
  // whatever an earlier test left.
  ResetVirtualVga();
  Frame frame;
  // Each cell is two bytes, the character and then its attribute; 0x07 is foreground index 7 on
  // background index 0.
  for (int cell = 0; cell < kScreenRows * kScreenColumns; ++cell) {
    frame.cells[2 * cell] = ' ';
    frame.cells[2 * cell + 1] = 0x07;
  }
  frame.colours = VgaTextColours();
  return frame;
}

void Put(Frame& frame, int row, int column, uint8_t character, uint8_t attribute) {
  // Rows and columns count from 1, so row 1, column 1 is offset 0; row 10, column 40 is 2 * (9 *
  // kScreenColumns + 39).
  const int offset = 2 * ((row - 1) * kScreenColumns + (column - 1));
  frame.cells[offset] = character;
  frame.cells[offset + 1] = attribute;
}

// Every byte value several times, each time in other colours (so each one
// is seen at least once with a foreground apart from its background), some
// blinking.
Frame BusyFrame() {
  Frame frame = BlankFrame();
  for (int cell = 0; cell < kScreenRows * kScreenColumns; ++cell) {
    // The cast wraps the cell index, so the character byte cycles through 0..255.
    frame.cells[2 * cell] = static_cast<uint8_t>(cell);
    // The attribute shifts by 53 on each pass of 256 cells: cell 0 gets 0, cell 1 gets 37, and
    // cell 256 (byte 0 again) gets 9525 % 256 = 53.
    frame.cells[2 * cell + 1] = static_cast<uint8_t>((cell / 256 * 53 + cell * 37) % 256);
  }
  return frame;
}

TerminalScreen Screen(ColourDepth depth = ColourDepth::kTrueColour, int rows = 25, int columns = 80) {
  TerminalScreen screen;
  screen.depth = depth;
  ResizeTerminalScreen(screen, rows, columns);
  return screen;
}

// The emulated terminal shows the frame: every glyph, and the colours of it
// that can be seen.
void ExpectShows(const EmulatedTerminal& terminal, const Frame& frame, ColourDepth depth, int rows = 25) {
  // Stops after five mismatches so that one systematic fault does not flood the output.
  int faults = 0;
  for (int row = 1; row <= rows && faults < 5; ++row) {
    for (int column = 1; column <= kScreenColumns && faults < 5; ++column) {
      const int offset = 2 * ((row - 1) * kScreenColumns + (column - 1));
      const uint8_t attribute = frame.cells[offset + 1];
      // The attribute's low four bits pick the foreground, bits 4 to 6 the background and bit 7
      // blink: 0x1E is foreground 14 on background 1, not blinking.
      const Rgb foreground = frame.colours[attribute & 15];
      const Rgb background = frame.colours[(attribute >> 4) & 7];
      char32_t glyph = Cp437ToUnicode(frame.cells[offset]);
      // A glyph drawn in its own background colour cannot be seen, so any blank is accepted there.
      if (foreground == background) glyph = U' ';
      char32_t shown = terminal.GlyphAt(row, column);
      // A cell the terminal never wrote reads as 0 and counts as a blank.
      if (shown == 0) shown = U' ';
      // A space or a no-break space shows no foreground, so its foreground colour and blink are
      // not checked; a full block covers its background, so that is not checked either.
      const bool hasForeground = glyph != U' ' && glyph != U'\u00A0';
      const bool hasBackground = glyph != U'\u2588';
      bool same = shown == glyph;
      if (depth == ColourDepth::kTrueColour) {
        if (hasForeground) same = same && terminal.ForegroundAt(row, column) == PackedRgb(foreground);
        if (hasBackground) same = same && terminal.BackgroundAt(row, column) == PackedRgb(background);
      } else {
        if (hasForeground) same = same && terminal.ForegroundIndexAt(row, column) == NearestPaletteIndex(foreground);
        if (hasBackground) same = same && terminal.BackgroundIndexAt(row, column) == NearestPaletteIndex(background);
      }
      if (hasForeground) same = same && terminal.BlinkAt(row, column) == ((attribute & 0x80) != 0);
      if (!same) {
        ADD_FAILURE() << "row " << row << " column " << column << ": byte " << int{frame.cells[offset]}
                      << " attribute " << int{attribute} << " shows U+" << std::hex << uint32_t{shown};
        ++faults;
      }
    }
  }
}

class RenderDepth : public ::testing::TestWithParam<ColourDepth> {};

TEST_P(RenderDepth, FirstFrameClearsAndDrawsEveryGlyphAndColour) {
  TerminalScreen screen = Screen(GetParam());
  EmulatedTerminal terminal(25, 80);
  terminal.Feed("old text that must go");
  const Frame frame = BusyFrame();
  const std::string bytes = RenderFrame(screen, frame);
  terminal.Feed(bytes);
  ExpectShows(terminal, frame, GetParam());
  // True colour output must not fall back to 256-colour foreground codes, and palette output must
  // not use 24-bit ones.
  EXPECT_EQ(bytes.find(GetParam() == ColourDepth::kTrueColour ? "38;5;" : "38;2;"), std::string::npos);
}

TEST_P(RenderDepth, FramesAfterTheFirstSendOnlyTheDifference) {
  TerminalScreen screen = Screen(GetParam());
  EmulatedTerminal terminal(25, 80);
  Frame frame = BusyFrame();
  Put(frame, 10, 40, 'A', 0x1E);
  terminal.Feed(RenderFrame(screen, frame));
  // Nothing changed since the last render, so the remembered screen yields an empty string.
  EXPECT_EQ(RenderFrame(screen, frame), "");

  Put(frame, 10, 40, 'B', 0x1E);
  std::string oneGlyph = RenderFrame(screen, frame);
  EXPECT_LE(oneGlyph.size(), 45u) << oneGlyph;  // a move, both colours, the glyph
  Put(frame, 10, 40, 'C', 0x1E);
  const std::string samePen = RenderFrame(screen, frame);
  EXPECT_LE(samePen.size(), 10u) << samePen;  // the colours are in force already
  // Both renders are joined so the terminal receives every difference in the order it was
  // produced.
  oneGlyph += samePen;
  Put(frame, 10, 41, 'C', 0x3F);
  // The bottom-right cell is included to check that writing the very last position is handled.
  Put(frame, 25, 80, 'D', 0x1E);
  const std::string twoCells = RenderFrame(screen, frame);
  EXPECT_LE(twoCells.size(), 100u) << twoCells;
  terminal.Feed(oneGlyph + twoCells);
  ExpectShows(terminal, frame, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Depths, RenderDepth,
                         ::testing::Values(ColourDepth::kTrueColour, ColourDepth::kPalette256),
                         [](const auto& info) {
                           // Gives the parameterised tests readable names instead of numeric
                           // indices.
                           return std::string(info.param == ColourDepth::kTrueColour ? "TrueColour" : "Palette256");
                         });

TEST(RenderFrame, PaletteChangeResendsOnlyCellsWhoseLookChanged) {
  TerminalScreen screen = Screen();
  EmulatedTerminal terminal(25, 80);
  Frame frame = BlankFrame();
  for (int column = 1; column <= 80; ++column) {
    Put(frame, 1, column, ' ', 0x17);   // blanks: light grey foreground never shows
    Put(frame, 2, column, 0xDB, 0x24);  // full blocks: green background never shows
  }
  Put(frame, 3, 1, 'A', 0x07);
  terminal.Feed(RenderFrame(screen, frame));

  // Row 1's blanks use foreground 7 but show none, and row 2 does not use colour 7, so only the A
  // must be resent.
  frame.colours[7] = {200, 100, 0};  // only the A shows colour 7
  const std::string bytes = RenderFrame(screen, frame);
  EXPECT_EQ(bytes.find(' '), std::string::npos);
  EXPECT_EQ(bytes.find("█"), std::string::npos);
  EXPECT_EQ(bytes.find("48;"), std::string::npos) << "the black background did not change";
  EXPECT_NE(bytes.find('A'), std::string::npos);

  // Colour 2 is the blocks' background, which a full block hides, so nothing is sent.
  frame.colours[2] = {1, 2, 3};
  EXPECT_EQ(RenderFrame(screen, frame), "");
  frame.colours[4] = {9, 9, 9};  // the blocks' own colour: every block again
  const std::string blocks = RenderFrame(screen, frame);
  terminal.Feed(bytes + blocks);
  ExpectShows(terminal, frame, ColourDepth::kTrueColour);
}

TEST(RenderFrame, NothingIsSentWhilePaintingInTheDark) {
  TerminalScreen screen = Screen();
  EmulatedTerminal terminal(25, 80);
  Frame frame = BusyFrame();
  terminal.Feed(RenderFrame(screen, frame));
  // Every colour turns black, so this render repaints whatever could still be seen.
  frame.colours.fill(Rgb{});
  terminal.Feed(RenderFrame(screen, frame));
  // A new screen painted while the palette is black is not seen, so not sent.
  for (int i = 0; i < kScreenBytes; i += 2) frame.cells[i] = static_cast<uint8_t>('a' + i % 26);
  // With every foreground equal to its background, no cell looks any different, so nothing is
  // sent.
  EXPECT_EQ(RenderFrame(screen, frame), "");
  // BlankFrame also resets the virtual VGA, and its palette is the default one.
  frame.colours = BlankFrame().colours;
  terminal.Feed(RenderFrame(screen, frame));
  ExpectShows(terminal, frame, ColourDepth::kTrueColour);
}

TEST(RenderFrame, CursorFollowsTheTextPositionAndStaysInColumn80) {
  TerminalScreen screen = Screen();
  EmulatedTerminal terminal(25, 80);
  Frame frame = BlankFrame();
  frame.cursorVisible = true;
  frame.cursorRow = 9;
  frame.cursorColumn = 1;
  terminal.Feed(RenderFrame(screen, frame));
  EXPECT_TRUE(terminal.cursorVisible);
  EXPECT_EQ(terminal.CursorRow(), 9);
  EXPECT_EQ(terminal.CursorColumn(), 1);

  frame.cursorRow = 24;
  frame.cursorColumn = 81;  // a wrap is pending
  // Writing the last column leaves the terminal waiting to wrap; the renderer must still place the
  // cursor in column 80 as the test expects.
  Put(frame, 24, 80, 'x', 0x07);
  terminal.Feed(RenderFrame(screen, frame));
  EXPECT_EQ(terminal.CursorRow(), 24);
  EXPECT_EQ(terminal.CursorColumn(), 80);

  frame.cursorVisible = false;
  terminal.Feed(RenderFrame(screen, frame));
  EXPECT_FALSE(terminal.cursorVisible);
}

TEST(RenderFrame, TwentyFourRowTerminalNeverGetsRow25) {
  TerminalScreen screen = Screen(ColourDepth::kTrueColour, 24, 80);
  // A 26-row terminal makes any output meant for a 25th row visible on a screen sized as 24 rows.
  EmulatedTerminal terminal(26, 80);  // a row more than the renderer knows of, to see a stray write
  Frame frame = BusyFrame();
  frame.cursorVisible = true;
  // The cursor asked for row 25 must be kept on row 24.
  frame.cursorRow = 25;
  terminal.Feed(RenderFrame(screen, frame));
  ExpectShows(terminal, frame, ColourDepth::kTrueColour, 24);
  EXPECT_EQ(terminal.RowText(25, 1, 80), std::string(80, ' '));
  EXPECT_EQ(terminal.CursorRow(), 24);
}

TEST(RenderFrame, SmallTerminalShowsANoticeUntilItIsLargeEnough) {
  // A 70 by 20 terminal is below the 80 by 24 minimum that the notice names.
  TerminalScreen screen = Screen(ColourDepth::kTrueColour, 20, 70);
  EmulatedTerminal terminal(25, 80);
  const Frame frame = BusyFrame();
  terminal.Feed(RenderFrame(screen, frame));
  const std::string text = terminal.RowText(1, 1, 70) + terminal.RowText(2, 1, 70);
  EXPECT_NE(text.find("at least 80 x 24"), std::string::npos) << text;
  EXPECT_NE(text.find("70 x 20"), std::string::npos) << text;
  EXPECT_EQ(terminal.RowText(1, 71, 80), std::string(10, ' ')) << "the notice fits the terminal";
  EXPECT_FALSE(terminal.cursorVisible);
  // While the size stays too small, the notice is not sent again.
  EXPECT_EQ(RenderFrame(screen, frame), "");

  // Growing the terminal to full size draws the whole frame, not only a difference.
  ResizeTerminalScreen(screen, 25, 80);
  terminal.Feed(RenderFrame(screen, frame));
  ExpectShows(terminal, frame, ColourDepth::kTrueColour);
}

TEST(RenderFrame, ForgottenScreenIsDrawnWhole) {
  TerminalScreen screen = Screen();
  EmulatedTerminal terminal(25, 80);
  const Frame frame = BusyFrame();
  terminal.Feed(RenderFrame(screen, frame));
  // Resets attributes, clears the screen and writes elsewhere, so the remembered picture no longer
  // matches the terminal.
  terminal.Feed("\x1b[0m\x1b[2J\x1b[5;5Hsomething else");  // what another program left after a stop
  // Without this step the next render would send nothing, because the frame itself is unchanged.
  ForgetTerminalScreen(screen);
  terminal.Feed(RenderFrame(screen, frame));
  ExpectShows(terminal, frame, ColourDepth::kTrueColour);
}

TEST(NearestPaletteIndex, PicksTheCubeOrTheGreyRamp) {
  // Black and white are the corners of the 6x6x6 cube that starts at index 16.
  EXPECT_EQ(NearestPaletteIndex({0, 0, 0}), 16);
  EXPECT_EQ(NearestPaletteIndex({255, 255, 255}), 231);
  // Grey ramp index 232 + i is level 8 + 10i, so 248 is 168. That is 2 away from 170 on each
  // channel, while the nearest cube grey, 175, is 5 away.
  EXPECT_EQ(NearestPaletteIndex({170, 170, 170}), 248);  // light grey: grey 168
  EXPECT_EQ(NearestPaletteIndex({85, 85, 85}), 240);     // dark grey: grey 88
  // The cube index is 16 + 36r + 6g + b over levels 0, 95, 135, 175, 215, 255: with r = 0, g = 3,
  // b = 3 that is 16 + 18 + 3 = 37.
  EXPECT_EQ(NearestPaletteIndex({0, 170, 170}), 37);     // cyan: 0, 175, 175
  // 16 + 36*3 + 6*1 + 0 = 130, which is the levels 175, 95, 0.
  EXPECT_EQ(NearestPaletteIndex({170, 85, 0}), 130);     // brown: 175, 95, 0
}

}  // namespace
