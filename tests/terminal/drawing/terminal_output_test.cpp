#include "terminal/drawing/terminal_output.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "platform/cp437.h"
#include "platform/vga.h"
#include "shell/main_loop.h"
#include "support/cell_sight.h"
#include "support/emulated_terminal.h"
#include "support/headless_run.h"

namespace {

Frame BlankFrame() {
  ResetVirtualVga();
  Frame frame;
  for (int cell = 0; cell < kScreenRows * kScreenColumns; ++cell) {
    frame.cells[2 * cell] = ' ';
    frame.cells[2 * cell + 1] = 0x07;
  }
  frame.colours = VgaTextColours();
  return frame;
}

void Put(Frame& frame, int row, int column, uint8_t character, uint8_t attribute) {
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
    frame.cells[2 * cell] = static_cast<uint8_t>(cell);
    frame.cells[2 * cell + 1] = static_cast<uint8_t>((cell / 256 * 53 + cell * 37) % 256);
  }
  return frame;
}

TerminalFeatures Plain(ColourDepth depth) {
  TerminalFeatures features;
  features.depth = depth;
  if (depth == ColourDepth::kIndexed16) features.palette = PaletteControl::kXterm;
  return features;
}

// What xterm's answers give, and what a BBS caller's terminal reads.
TerminalFeatures Xterm(ColourDepth depth) {
  TerminalFeatures features = Plain(depth);
  features.repeatCharacter = true;
  features.editCharacters = true;
  features.synchronizedOutput = true;
  features.userCursorStyle = 2;
  return features;
}

TerminalFeatures Bbs() {
  TerminalFeatures features = Plain(ColourDepth::kAnsi16);
  features.plainAnsi = true;
  features.bracketedPaste = false;
  return features;
}

// A terminal that reads this output as its emulator would.
void Prepare(EmulatedTerminal& terminal, const TerminalFeatures& features) {
  terminal.SetBoldIsBright(features.plainAnsi);
}

bool IsBlank(char32_t glyph) { return glyph == U' ' || glyph == U'\u00A0' || glyph == 0; }

// The emulated terminal shows the frame: every glyph, and the colours of it
// that can be seen (a block glyph or blank may be drawn as another that
// gives the same picture).
void ExpectShows(const EmulatedTerminal& terminal, const Frame& frame, const TerminalFeatures& features,
                 int rows = 25) {
  int faults = 0;
  for (int row = 1; row <= rows && faults < 5; ++row) {
    for (int column = 1; column <= kScreenColumns && faults < 5; ++column) {
      const int offset = 2 * ((row - 1) * kScreenColumns + (column - 1));
      const uint8_t attribute = frame.cells[offset + 1];
      const Rgb foreground = frame.colours[attribute & 15];
      const Rgb background = frame.colours[(attribute >> 4) & 7];
      CellSight wanted{Cp437ToUnicode(frame.cells[offset]), 0, 0, (attribute & 0x80) != 0};
      CellSight shown{terminal.GlyphAt(row, column), 0, 0, terminal.BlinkAt(row, column)};
      switch (features.depth) {
        case ColourDepth::kTrueColour:
        case ColourDepth::kIndexed16:  // the palette makes the colours: read them resolved
          wanted.fg = PackedRgb(foreground);
          wanted.bg = PackedRgb(background);
          shown.fg = terminal.ForegroundAt(row, column);
          shown.bg = terminal.BackgroundAt(row, column);
          break;
        case ColourDepth::kPalette256:
          wanted.fg = NearestPaletteIndex(foreground);
          wanted.bg = NearestPaletteIndex(background);
          shown.fg = terminal.ForegroundIndexAt(row, column);
          shown.bg = terminal.BackgroundIndexAt(row, column);
          break;
        case ColourDepth::kAnsi16:
          wanted.fg = NearestAnsiColour(foreground);
          wanted.bg = NearestAnsiColour(background, true);
          shown.fg = terminal.ForegroundIndexAt(row, column);
          shown.bg = terminal.BackgroundIndexAt(row, column);
          break;
      }
      // A full block fills its cell: its background is its own colour (where
      // the terminal can have that background).
      if (wanted.glyph == U'\u2588' && !wanted.blink) {
        const bool brightInPlainAnsi = features.plainAnsi && NearestAnsiColour(foreground) >= 8;
        wanted.bg = brightInPlainAnsi ? shown.bg : wanted.fg;
      }
      // A glyph in its background's colour cannot be seen, nor blink.
      if (!IsBlank(wanted.glyph) && wanted.fg == wanted.bg) wanted = {U' ', 0, wanted.bg, false};
      if (IsBlank(wanted.glyph)) wanted.blink = false;
      if (IsBlank(shown.glyph)) shown.blink = false;
      if (!SameSight(shown, wanted)) {
        ADD_FAILURE() << "row " << row << " column " << column << ": byte " << int{frame.cells[offset]}
                      << " attribute " << int{attribute} << " shows U+" << std::hex << uint32_t{shown.glyph}
                      << std::dec << " in " << shown.fg << " on " << shown.bg << ", wanted U+" << std::hex
                      << uint32_t{wanted.glyph} << std::dec << " in " << wanted.fg << " on " << wanted.bg;
        ++faults;
      }
    }
  }
}

struct Profile {
  const char* name;
  TerminalFeatures features;
};

void PrintTo(const Profile& profile, std::ostream* os) { *os << profile.name; }

const Profile kProfiles[] = {
    {"TrueColour", Plain(ColourDepth::kTrueColour)},  {"Palette256", Plain(ColourDepth::kPalette256)},
    {"Ansi16", Plain(ColourDepth::kAnsi16)},          {"Indexed16", Plain(ColourDepth::kIndexed16)},
    {"XtermTrueColour", Xterm(ColourDepth::kTrueColour)}, {"XtermIndexed16", Xterm(ColourDepth::kIndexed16)},
    {"Bbs", Bbs()},
    {"Libvterm", [] {
       TerminalFeatures features = Plain(ColourDepth::kTrueColour);
       features.editCharacters = true;
       features.userCursorStyle = 1;
       return features;
     }()},
};

class RenderProfile : public ::testing::TestWithParam<Profile> {};

TEST_P(RenderProfile, FirstFrameClearsAndDrawsEveryGlyphAndColour) {
  const TerminalFeatures& features = GetParam().features;
  TerminalScreen screen = NewTerminalScreen(features);
  EmulatedTerminal terminal(25, 80);
  Prepare(terminal, features);
  terminal.Feed("old text that must go");
  const Frame frame = BusyFrame();
  terminal.Feed(RenderFrame(screen, frame));
  ExpectShows(terminal, frame, features);
}

TEST_P(RenderProfile, FramesAfterTheFirstSendOnlyTheDifference) {
  const TerminalFeatures& features = GetParam().features;
  TerminalScreen screen = NewTerminalScreen(features);
  EmulatedTerminal terminal(25, 80);
  Prepare(terminal, features);
  Frame frame = BusyFrame();
  Put(frame, 10, 40, 'A', 0x1E);
  terminal.Feed(RenderFrame(screen, frame));
  EXPECT_EQ(RenderFrame(screen, frame), "");

  Put(frame, 10, 40, 'B', 0x1E);
  std::string oneGlyph = RenderFrame(screen, frame);
  EXPECT_LE(oneGlyph.size(), 45u) << oneGlyph;  // a move, both colours, the glyph
  Put(frame, 10, 40, 'C', 0x1E);
  const std::string samePen = RenderFrame(screen, frame);
  EXPECT_LE(samePen.size(), 2u) << samePen;  // one step back, the glyph: the colours are in force
  oneGlyph += samePen;
  Put(frame, 10, 41, 'C', 0x3F);
  Put(frame, 25, 80, 'D', 0x1E);
  const std::string twoCells = RenderFrame(screen, frame);
  EXPECT_LE(twoCells.size(), 100u) << twoCells;
  terminal.Feed(oneGlyph + twoCells);
  ExpectShows(terminal, frame, features);
}

// The frames of a real session: start-up and a menu move, the information
// screen and back, the board form typed into, slid forward and back and
// left, and the first closing page typed out.
const std::vector<Frame>& SessionFrames() {
  static const std::vector<Frame> frames = [] {
    HeadlessPlatform platform;
    platform.recordFrames = true;
    int64_t at = 3000000;
    const auto press = [&](const std::string& key, int64_t after = 3000000) {
      platform.PressAt(at, key);
      at += after;
    };
    press(keys::kDown);
    press(keys::kDown);
    press(keys::kEnter);
    press(keys::kEnter);  // back from the information screen
    press(keys::kDown);
    press(keys::kEnter);  // the board form
    for (const char* key : {"Z", "e", "d", "\r", "T", "B"}) press(key, 100000);
    press(keys::kPgDn);
    press(keys::kPgUp);
    press(keys::kPgDn);
    press(keys::kPgDn);
    press(keys::kPgDn);
    press(keys::kPgDn);  // complete: the closing pages
    // The application file goes into the current directory: a scratch one.
    const std::filesystem::path home = std::filesystem::current_path();
    std::string scratch = (std::filesystem::temp_directory_path() / "kvr-app-render-XXXXXX").string();
    if (mkdtemp(scratch.data()) == nullptr) return std::vector<Frame>{};
    std::filesystem::current_path(scratch);
    RunHeadless(platform, [] { Session session; RunMainLoop(session); });
    std::filesystem::current_path(home);
    std::filesystem::remove_all(scratch);
    return platform.frames;
  }();
  return frames;
}

// However the bytes are made, the terminal shows every frame exactly.
TEST_P(RenderProfile, EveryFrameOfASessionShowsExactly) {
  const TerminalFeatures& features = GetParam().features;
  const std::vector<Frame>& frames = SessionFrames();
  ASSERT_GT(frames.size(), 1000u);
  TerminalScreen screen = NewTerminalScreen(features);
  EmulatedTerminal terminal(25, 80);
  Prepare(terminal, features);
  for (size_t i = 0; i < frames.size() && !HasFailure(); ++i) {
    terminal.Feed(RenderFrame(screen, frames[i]));
    SCOPED_TRACE("frame " + std::to_string(i));
    ExpectShows(terminal, frames[i], features);
  }
}

// A slow terminal gets only some of the frames: each is drawn over whatever
// the terminal last got.
TEST_P(RenderProfile, DroppedFramesStillShowExactly) {
  const TerminalFeatures& features = GetParam().features;
  const std::vector<Frame>& frames = SessionFrames();
  for (size_t every : {3u, 7u, 40u}) {
    TerminalScreen screen = NewTerminalScreen(features);
    EmulatedTerminal terminal(25, 80);
    Prepare(terminal, features);
    for (size_t i = 0; i < frames.size() && !HasFailure(); i += every) {
      terminal.Feed(RenderFrame(screen, frames[i]));
      SCOPED_TRACE("every " + std::to_string(every) + ", frame " + std::to_string(i));
      ExpectShows(terminal, frames[i], features);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, RenderProfile, ::testing::ValuesIn(kProfiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderFrame, PaletteChangeResendsOnlyCellsWhoseLookChanged) {
  TerminalScreen screen = NewTerminalScreen(Plain(ColourDepth::kTrueColour));
  EmulatedTerminal terminal(25, 80);
  Frame frame = BlankFrame();
  for (int column = 1; column <= 80; ++column) {
    Put(frame, 1, column, ' ', 0x17);   // blanks: light grey foreground never shows
    Put(frame, 2, column, 0xDB, 0x24);  // full blocks: their green background never shows
  }
  Put(frame, 3, 1, 'A', 0x07);
  terminal.Feed(RenderFrame(screen, frame));

  frame.colours[7] = {200, 100, 0};  // only the A shows colour 7
  const std::string bytes = RenderFrame(screen, frame);
  EXPECT_EQ(bytes.find(' '), std::string::npos);
  EXPECT_EQ(bytes.find("█"), std::string::npos);
  EXPECT_EQ(bytes.find("48;"), std::string::npos) << "the black background did not change";
  EXPECT_NE(bytes.find('A'), std::string::npos);

  frame.colours[2] = {1, 2, 3};
  EXPECT_EQ(RenderFrame(screen, frame), "");
  frame.colours[4] = {9, 9, 9};  // the blocks' own colour: every block again
  const std::string blocks = RenderFrame(screen, frame);
  terminal.Feed(bytes + blocks);
  ExpectShows(terminal, frame, screen.features);
}

TEST(RenderFrame, FullBlocksGetTheirOwnColourAsBackground) {
  TerminalScreen screen = NewTerminalScreen(Plain(ColourDepth::kTrueColour));
  EmulatedTerminal terminal(25, 80);
  Frame frame = BlankFrame();
  Put(frame, 5, 5, 0xDB, 0x0C);  // bright red on black
  terminal.Feed(RenderFrame(screen, frame));
  // The block's colour fills the cell whatever the font draws: the
  // background is that colour (the glyph a block, or a blank on it).
  EXPECT_EQ(terminal.BackgroundAt(5, 5), PackedRgb(frame.colours[12]));
  const char32_t glyph = terminal.GlyphAt(5, 5);
  EXPECT_TRUE(glyph == U'\u2588' || IsBlank(glyph)) << uint32_t{glyph};
}

TEST(RenderFrame, NothingIsSentWhilePaintingInTheDark) {
  TerminalScreen screen = NewTerminalScreen(Plain(ColourDepth::kTrueColour));
  EmulatedTerminal terminal(25, 80);
  Frame frame = BusyFrame();
  terminal.Feed(RenderFrame(screen, frame));
  frame.colours.fill(Rgb{});
  terminal.Feed(RenderFrame(screen, frame));
  // A new screen painted while the palette is black is not seen, so not sent.
  for (int i = 0; i < kScreenBytes; i += 2) frame.cells[i] = static_cast<uint8_t>('a' + i % 26);
  EXPECT_EQ(RenderFrame(screen, frame), "");
  frame.colours = BlankFrame().colours;
  terminal.Feed(RenderFrame(screen, frame));
  ExpectShows(terminal, frame, screen.features);
}

// Once everything is black the whole terminal is wiped once, in black:
// nothing shows then, and pixels earlier glyphs left behind are gone.
TEST(RenderFrame, ReachingBlackClearsTheTerminalOnce) {
  for (const Profile& profile : kProfiles) {
    SCOPED_TRACE(profile.name);
    TerminalScreen screen = NewTerminalScreen(profile.features);
    Frame frame = BusyFrame();
    RenderFrame(screen, frame);
    std::string dark;
    for (int step = 0; step < 3; ++step) {
      frame.colours.fill(Rgb{});
      dark += RenderFrame(screen, frame);
    }
    size_t clears = 0;
    for (size_t at = dark.find("\x1b[2J"); at != std::string::npos; at = dark.find("\x1b[2J", at + 1)) ++clears;
    EXPECT_EQ(clears, 1u);
  }
}

TEST(RenderFrame, RunsOfOneLookAreRepeatedAndMovesAreShort) {
  TerminalScreen screen = NewTerminalScreen(Xterm(ColourDepth::kTrueColour));
  EmulatedTerminal terminal(25, 80);
  Frame frame = BlankFrame();
  terminal.Feed(RenderFrame(screen, frame));
  for (int column = 11; column <= 30; ++column) Put(frame, 4, column, 0xB1, 0x1B);  // ▒ in a run of 20
  std::string run = RenderFrame(screen, frame);
  EXPECT_NE(run.find("▒\x1b[19b"), std::string::npos) << run;
  terminal.Feed(run);
  ExpectShows(terminal, frame, screen.features);

  // The typewriter's way: the cell just written, again in another colour.
  frame.cursorVisible = false;
  Put(frame, 6, 1, 'x', 0x08);
  terminal.Feed(RenderFrame(screen, frame));
  Put(frame, 6, 1, 'x', 0x07);
  const std::string again = RenderFrame(screen, frame);
  EXPECT_TRUE(again.starts_with("\b") || again.starts_with("\r")) << again;
  terminal.Feed(again);
  ExpectShows(terminal, frame, screen.features);
}

// A page slide moves rows sideways: with insert/delete character only what
// came in is drawn, in both directions, on a terminal wider than the screen
// too, and nothing is pushed past column 80.
TEST(RenderFrame, SlidingRowsAreShiftedOnTheTerminal) {
  for (int columns : {80, 100}) {
    SCOPED_TRACE(columns);
    TerminalFeatures features = Xterm(ColourDepth::kTrueColour);
    TerminalScreen shifting = NewTerminalScreen(features, 25, columns);
    features.editCharacters = false;
    TerminalScreen drawing = NewTerminalScreen(features, 25, columns);
    EmulatedTerminal terminal(25, columns);
    Frame frame = BusyFrame();
    terminal.Feed(RenderFrame(shifting, frame));
    RenderFrame(drawing, frame);
    size_t shiftedBytes = 0, drawnBytes = 0;
    for (int shift : {3, 3, -5, -1}) {
      Frame moved = frame;
      for (int row = 8; row <= 22; ++row) {
        for (int column = 1; column <= 80; ++column) {
          const int from = column + shift;
          const int source = 2 * ((row - 1) * 80 + (from >= 1 && from <= 80 ? from : column) - 1);
          const int target = 2 * ((row - 1) * 80 + column - 1);
          moved.cells[target] = from >= 1 && from <= 80 ? frame.cells[source] : 'n';
          moved.cells[target + 1] = from >= 1 && from <= 80 ? frame.cells[source + 1] : 0x0E;
        }
      }
      const std::string bytes = RenderFrame(shifting, moved);
      EXPECT_NE(bytes.find(shift > 0 ? 'P' : '@'), std::string::npos);
      shiftedBytes += bytes.size();
      drawnBytes += RenderFrame(drawing, moved).size();
      terminal.Feed(bytes);
      ExpectShows(terminal, moved, shifting.features);
      if (columns > 80) {
        EXPECT_EQ(terminal.RowText(10, 81, columns), std::string(columns - 80, ' '));
      }
      frame = moved;
    }
    EXPECT_LT(shiftedBytes * 2, drawnBytes);
  }
}

// On the palette path a fade is the terminal's palette changing: only the
// entries the screen uses, and no cell sent again.
TEST(RenderFrame, PaletteFadeSendsOnlyPaletteEntries) {
  TerminalScreen screen = NewTerminalScreen(Xterm(ColourDepth::kIndexed16));
  EmulatedTerminal terminal(25, 80);
  Frame frame = BlankFrame();
  for (int column = 1; column <= 40; ++column) Put(frame, 3, column, 'k', 0x1E);  // yellow on blue
  terminal.Feed(RenderFrame(screen, frame));
  ExpectShows(terminal, frame, screen.features);
  for (int step = 1; step <= 4; ++step) {
    for (Rgb& colour : frame.colours) colour = {static_cast<uint8_t>(colour.red / 2), static_cast<uint8_t>(colour.green / 2),
                                                static_cast<uint8_t>(colour.blue / 2)};
    const std::string bytes = RenderFrame(screen, frame);
    EXPECT_TRUE(bytes.starts_with("\x1b]4;")) << bytes;
    EXPECT_EQ(bytes.find('k'), std::string::npos);
    // Yellow (SGR 11), blue (4), black and light grey (the blanks) and nothing else.
    for (int entry = 0; entry < 16; ++entry) {
      const bool used = entry == 0 || entry == 4 || entry == 11 || entry == 7;
      std::string set = entry == 0 ? "\x1b]4" : "";
      set += ';';
      set += std::to_string(entry);
      set += ';';
      if (!used) {
        EXPECT_EQ(bytes.find(set), std::string::npos) << entry << ": " << bytes;
      }
    }
    terminal.Feed(bytes);
    ExpectShows(terminal, frame, screen.features);
  }
}

// Sixteen colours: each frame the nearest, so a fade is a few visible steps
// and ends exactly.
TEST(RenderFrame, SixteenColourFadeEndsExact) {
  TerminalScreen screen = NewTerminalScreen(Bbs());
  EmulatedTerminal terminal(25, 80);
  Prepare(terminal, screen.features);
  Frame frame = BusyFrame();
  const std::array<Rgb, 16> full = frame.colours;
  terminal.Feed(RenderFrame(screen, frame));
  int framesThatWrote = 0;
  for (int level = 63; level >= 0; --level) {
    for (int c = 0; c < 16; ++c) {
      frame.colours[c] = {static_cast<uint8_t>(full[c].red * level / 63), static_cast<uint8_t>(full[c].green * level / 63),
                          static_cast<uint8_t>(full[c].blue * level / 63)};
    }
    const std::string bytes = RenderFrame(screen, frame);
    if (!bytes.empty()) {
      ++framesThatWrote;
    }
    terminal.Feed(bytes);
  }
  EXPECT_LE(framesThatWrote, 16) << "a step where some colour's nearest changes, not 64";
  frame.colours = full;
  terminal.Feed(RenderFrame(screen, frame));
  ExpectShows(terminal, frame, screen.features);
}

TEST(RenderFrame, CodePage437TerminalsGetTheBytesThemselves) {
  TerminalFeatures features = Bbs();
  features.charset = OutputCharset::kCp437;
  TerminalScreen screen = NewTerminalScreen(features);
  Frame frame = BlankFrame();
  for (int byte = 0; byte < 256; ++byte) Put(frame, 1 + byte / 80, 1 + byte % 80, static_cast<uint8_t>(byte), 0x0F);
  const std::string bytes = RenderFrame(screen, frame);
  // Every printable byte goes out as itself; the pictures of the control
  // bytes as plain characters; no control byte but ESC, CR, BS.
  for (int byte = 32; byte < 255; ++byte) {  // 255 is a blank, which may go out as a space
    if (byte == 127) continue;
    EXPECT_NE(bytes.find(static_cast<char>(byte)), std::string::npos) << byte;
  }
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 32) {
      EXPECT_TRUE(byte == 0x1B || byte == '\r' || byte == '\b') << int{byte};
    }
  }
  EXPECT_EQ(bytes.find("\xE2\x96\x88"), std::string::npos) << "no UTF-8";
}

TEST(RenderFrame, LargeFramesGoOutSynchronized) {
  TerminalScreen screen = NewTerminalScreen(Xterm(ColourDepth::kTrueColour));
  Frame frame = BusyFrame();
  const std::string large = RenderFrame(screen, frame);
  EXPECT_TRUE(large.starts_with("\x1b[?2026h") && large.ends_with("\x1b[?2026l"));
  Put(frame, 1, 1, 'q', 0x07);
  EXPECT_EQ(RenderFrame(screen, frame).find("2026"), std::string::npos);
}

TEST(RenderFrame, CursorFollowsTheTextPositionAndStaysInColumn80) {
  TerminalScreen screen = NewTerminalScreen(Plain(ColourDepth::kTrueColour));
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
  Put(frame, 24, 80, 'x', 0x07);
  terminal.Feed(RenderFrame(screen, frame));
  EXPECT_EQ(terminal.CursorRow(), 24);
  EXPECT_EQ(terminal.CursorColumn(), 80);

  frame.cursorVisible = false;
  terminal.Feed(RenderFrame(screen, frame));
  EXPECT_FALSE(terminal.cursorVisible);
}

TEST(RenderFrame, TwentyFourRowTerminalNeverGetsRow25) {
  TerminalScreen screen = NewTerminalScreen(Xterm(ColourDepth::kTrueColour), 24, 80);
  EmulatedTerminal terminal(26, 80);  // a row more than the renderer knows of, to see a stray write
  Frame frame = BusyFrame();
  frame.cursorVisible = true;
  frame.cursorRow = 25;
  terminal.Feed(RenderFrame(screen, frame));
  ExpectShows(terminal, frame, screen.features, 24);
  EXPECT_EQ(terminal.RowText(25, 1, 80), std::string(80, ' '));
  EXPECT_EQ(terminal.CursorRow(), 24);
}

TEST(RenderFrame, SmallTerminalShowsANoticeUntilItIsLargeEnough) {
  TerminalScreen screen = NewTerminalScreen(Plain(ColourDepth::kTrueColour), 20, 70);
  EmulatedTerminal terminal(25, 80);
  const Frame frame = BusyFrame();
  terminal.Feed(RenderFrame(screen, frame));
  const std::string text = terminal.RowText(1, 1, 70) + terminal.RowText(2, 1, 70);
  EXPECT_NE(text.find("at least 80 x 24"), std::string::npos) << text;
  EXPECT_NE(text.find("70 x 20"), std::string::npos) << text;
  EXPECT_EQ(terminal.RowText(1, 71, 80), std::string(10, ' ')) << "the notice fits the terminal";
  EXPECT_FALSE(terminal.cursorVisible);
  EXPECT_EQ(RenderFrame(screen, frame), "");

  ResizeTerminalScreen(screen, 25, 80);
  terminal.Feed(RenderFrame(screen, frame));
  ExpectShows(terminal, frame, screen.features);
}

TEST(RenderFrame, ForgottenScreenIsDrawnWhole) {
  for (const Profile& profile : kProfiles) {
    SCOPED_TRACE(profile.name);
    TerminalScreen screen = NewTerminalScreen(profile.features);
    EmulatedTerminal terminal(25, 80);
    Prepare(terminal, profile.features);
    const Frame frame = BusyFrame();
    terminal.Feed(RenderFrame(screen, frame));
    // What another program left after a stop, the palette given back too.
    terminal.Feed("\x1b[0m\x1b[2J\x1b[5;5Hsomething else\x1b]104\x1b\\");
    ForgetTerminalScreen(screen);
    terminal.Feed(RenderFrame(screen, frame));
    ExpectShows(terminal, frame, profile.features);
  }
}

TEST(TerminalBytes, SetUpAndGiveBackFollowTheFeatures) {
  TerminalFeatures features = Plain(ColourDepth::kTrueColour);
  EXPECT_EQ(TerminalStartBytes(features), "\x1b[?2004h\x1b[?25l");
  EXPECT_EQ(TerminalResetBytes(features), "\x1b[0m\x1b[?2004l\x1b[?25h") << "the cursor style is left alone";
  features = Xterm(ColourDepth::kIndexed16);
  features.userCursorStyle = 6;
  EXPECT_EQ(TerminalStartBytes(features), "\x1b[?2004h\x1b[3 q\x1b[?25l");
  EXPECT_EQ(TerminalResetBytes(features), "\x1b[0m\x1b[?2026l\x1b[?2004l\x1b]104\x1b\\\x1b[6 q\x1b[?25h");
  features.palette = PaletteControl::kLinuxConsole;
  features.synchronizedOutput = false;
  features.userCursorStyle = -1;
  EXPECT_EQ(TerminalResetBytes(features), "\x1b[0m\x1b[?2004l\x1b]R\x1b[?25h");
}

TEST(NearestPaletteIndex, PicksTheCubeOrTheGreyRamp) {
  EXPECT_EQ(NearestPaletteIndex({0, 0, 0}), 16);
  EXPECT_EQ(NearestPaletteIndex({255, 255, 255}), 231);
  EXPECT_EQ(NearestPaletteIndex({170, 170, 170}), 248);  // light grey: grey 168
  EXPECT_EQ(NearestPaletteIndex({85, 85, 85}), 240);     // dark grey: grey 88
  EXPECT_EQ(NearestPaletteIndex({0, 170, 170}), 37);     // cyan: 0, 175, 175
  EXPECT_EQ(NearestPaletteIndex({170, 85, 0}), 130);     // brown: 175, 95, 0
}

TEST(NearestAnsiColour, MapsThePcColoursToTheirSgrNumbers) {
  ResetVirtualVga();
  const std::array<Rgb, 16> colours = VgaTextColours();
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(NearestAnsiColour(colours[c]), AnsiColourOfTextColour(c)) << c;
    EXPECT_LT(NearestAnsiColour(colours[c], true), 8) << c;
  }
  EXPECT_EQ(AnsiColourOfTextColour(1), 4);   // blue
  EXPECT_EQ(AnsiColourOfTextColour(4), 1);   // red
  EXPECT_EQ(AnsiColourOfTextColour(14), 11); // yellow
}

}  // namespace
