/*
 * Tests the text console's writing rules on a headless platform. It checks where PrintText puts
 * bytes and where it leaves the raw row and column, with column 81 meaning a wrap is pending. It
 * checks when a line end scrolls rows 1 to 24 while row 25 stays put, how SetColor builds the cell
 * attribute, and how Locate moves, shows and hides the cursor. Out-of-range Locate and SetColor
 * arguments are run through Run so that the program end can be checked: status 5 and a report on
 * the row below the output. One case checks that an interactive failure waits for a key pressed
 * after the failure.
 */
#include "screen/text_console.h"

#include <gtest/gtest.h>

#include "screen/failure_table.h"
#include "support/headless_run.h"

namespace {

class TextConsoleTest : public ::testing::Test {
 protected:
  // Each test starts after an empty program has run on this fixture's own platform, so the console
  // the tests read is the one that run leaves.
  void SetUp() override {
    RunHeadless(platform, [] {});
  }
  // Runs console code that may end the program.
  HeadlessOutcome Run(const std::function<void()>& body) { return RunProgramCode(body); }
  // Cells are read with CharAt, AttrAt and RowText, which take 1-based rows and columns.
  const ScreenCells& Cells() { return Console().cells; }
  HeadlessPlatform platform;
};

// n must not be negative, since it is cast to size_t.
std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// Marks every row with its number so that scrolling shows.
void FillRows() {
  for (int row = 1; row <= 25; ++row) {
    // Each cell is a character byte followed by an attribute byte, so offset 2 * 80 * (row - 1) is
    // the character of column 1; row 1 gets 'A' and row 25 gets 'Y'.
    PokeScreenByte(2 * 80 * (row - 1), 'A' + row - 1);
  }
}

struct PrintCase {
  const char* name;
  int startRow, startColumn;
  // Characters printed: all 'x' but a final 'y', so the length must be at least 1.
  int length;
  bool lineEnd;
  int endRow, endColumn;        // raw text position afterwards (81: wrap pending)
  int firstRow, firstColumn;    // where the first byte went
  int cursorRow, cursorColumn;  // CursorRow() and CursorColumn()
};

// Lets googletest label each instance by its name.
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class PrintTextRule : public TextConsoleTest, public ::testing::WithParamInterface<PrintCase> {};

// The first byte must be 'x' at the expected cell, which shows whether the text began at the
// Locate position or was moved whole to the next row.
TEST_P(PrintTextRule, PlacesTextAndPosition) {
  const PrintCase& c = GetParam();
  Locate(c.startRow, c.startColumn);
  PrintText(Repeat('x', c.length - 1) + "y", c.lineEnd);
  EXPECT_EQ(Console().row, c.endRow);
  EXPECT_EQ(Console().column, c.endColumn);
  EXPECT_EQ(CursorRow(), c.cursorRow);
  EXPECT_EQ(CursorColumn(), c.cursorColumn);
  EXPECT_EQ(CharAt(Cells(), c.firstRow, c.firstColumn), 'x') << ScreenDump(Cells());
}

// From column 70 only 11 columns remain (70 to 80), so 20 characters move whole to row 11 column 1
// and end at column 21. Exactly 11 characters leave a pending wrap at column 81, reported as row
// 11 column 1. On row 25 a pending wrap is reported as row 24 column 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintTextRule,
    ::testing::Values(
        PrintCase{"FillsRow24WithoutScrolling", 24, 1, 80, false, 24, 81, 24, 1, 24, 1},
        PrintCase{"FillsRow25WithoutScrolling", 25, 1, 80, false, 25, 81, 25, 1, 24, 1},
        PrintCase{"WrapPendingReportsNextRow", 10, 1, 80, false, 10, 81, 10, 1, 11, 1},
        PrintCase{"ExactRowAndLineEndLeaveNoBlankRow", 10, 1, 80, true, 11, 1, 10, 1, 11, 1},
        PrintCase{"TooLongForRestMovesToNextRow", 10, 70, 20, false, 11, 21, 11, 1, 11, 21},
        PrintCase{"FitsInRestOfRow", 10, 70, 10, false, 10, 80, 10, 70, 10, 80},
        PrintCase{"ExactlyFillsRestOfRow", 10, 70, 11, false, 10, 81, 10, 70, 11, 1},
        PrintCase{"LongTextFromColumnOneContinuesBelow", 1, 1, 100, false, 2, 21, 1, 1, 2, 21},
        PrintCase{"LineEndOnRow25ScrollsRowsAbove", 25, 1, 5, true, 24, 1, 25, 1, 24, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// From row 24, the 80 characters leave a pending wrap and the line end then scrolls rows 1 to 24
// up exactly once. Attribute 0x3F is background 3 in the high nibble and foreground 15 in the low
// one.
TEST_F(TextConsoleTest, LineEndAfterFullRow24ScrollsOnceAndKeepsRow25) {
  FillRows();
  SetColor(15, 3);
  Locate(24, 1);
  PrintText(Repeat('z', 80), true);
  EXPECT_EQ(CharAt(Cells(), 1, 1), 'B');   // row 1 is lost, row 2 moved up
  EXPECT_EQ(CharAt(Cells(), 23, 1), 'z');  // the printed row moved up once
  EXPECT_EQ(RowText(Cells(), 24), Repeat(' ', 80));
  EXPECT_EQ(AttrAt(Cells(), 24, 40), 0x3F);  // blank in the current colour
  EXPECT_EQ(CharAt(Cells(), 25, 1), 'Y');  // row 25 never moves
  EXPECT_EQ(CursorRow(), 24);
  EXPECT_EQ(CursorColumn(), 1);
}

// Even a full row 25 with a wrap pending does not scroll when no line end is asked for.
TEST_F(TextConsoleTest, TextWithoutLineEndNeverScrolls) {
  FillRows();
  Locate(25, 1);
  PrintText(Repeat('q', 80), false);
  EXPECT_EQ(CharAt(Cells(), 1, 1), 'A');
  EXPECT_EQ(RowText(Cells(), 25), Repeat('q', 80));
}

TEST_F(TextConsoleTest, PrintedCellsTakeTheCurrentAttribute) {
  SetColor(15, 3);
  // Foreground 7 with the kept background 3 gives 0x37.
  SetColor(7);  // the background stays
  Locate(5, 5);
  PrintText("A", false);
  EXPECT_EQ(AttrAt(Cells(), 5, 5), 0x37);
  SetColor(27, 9);  // blinking light cyan; only three bits of the background count
  PrintText("B", false);
  // 27 is 16 + 11, giving the blink bit 0x80 and colour 0x0B; background 9 & 7 is 1, giving 0x10.
  EXPECT_EQ(AttrAt(Cells(), 5, 6), 0x80 | 0x10 | 0x0B);
}

// ClearScreen blanks rows 1 to 24 in the current attribute, leaves row 25's 'Y' from FillRows, and
// homes the cursor to row 1 column 1 whatever Locate set before.
TEST_F(TextConsoleTest, ClearScreenFillsRows1To24AndKeepsRow25) {
  FillRows();
  Locate(12, 40);
  SetColor(15, 3);
  ClearScreen();
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(RowText(Cells(), row), Repeat(' ', 80)) << "row " << row;
    EXPECT_EQ(AttrAt(Cells(), row, 80), 0x3F);
  }
  EXPECT_EQ(CharAt(Cells(), 25, 1), 'Y');
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(TextConsoleTest, PokeWritesOneByteAndLeavesTheTextPositionAlone) {
  Locate(10, 79);
  PrintText("ab", false);  // wrap pending
  // Offset 1 is the attribute byte of row 1 column 1. Offset 3998 is 2 * (24 * 80 + 79), the
  // character byte of row 25 column 80, and 0x141 keeps 0x41, which is 'A'.
  PokeScreenByte(1, 112);
  PokeScreenByte(3998, 0x141);  // only the low 8 bits are stored
  EXPECT_EQ(AttrAt(Cells(), 1, 1), 112);
  EXPECT_EQ(CharAt(Cells(), 25, 80), 'A');
  // The pokes keep the wrap left pending by printing "ab" at columns 79 and 80, so the cursor
  // still reads row 11.
  EXPECT_EQ(Console().column, kWrapPendingColumn);
  EXPECT_EQ(CursorRow(), 11);
}

// The cursor starts visible, and any PrintText, even of empty text, hides it. Locate's third
// argument shows it with 1 and hides it with 0, and a later PrintText leaves it hidden.
TEST_F(TextConsoleTest, CursorVanishesAtFirstDrawAndThenFollowsLocate) {
  EXPECT_TRUE(Console().cursorVisible);
  PrintText("", false);
  EXPECT_FALSE(Console().cursorVisible);
  Locate(3, 4, 1);
  EXPECT_TRUE(Console().cursorVisible);
  Locate(std::nullopt, std::nullopt, 0);  // visibility alone: the position stays
  EXPECT_FALSE(Console().cursorVisible);
  EXPECT_EQ(CursorRow(), 3);
  EXPECT_EQ(CursorColumn(), 4);
  PrintText("abc", false);
  EXPECT_FALSE(Console().cursorVisible);
  Locate(std::nullopt, 70);  // column alone: the row stays
  EXPECT_EQ(CursorRow(), 3);
  EXPECT_EQ(CursorColumn(), 70);
}

// Printing at column 80 leaves a wrap pending; Locate must drop it so that 'y' lands on the
// located cell.
TEST_F(TextConsoleTest, LocateEndsAPendingWrap) {
  Locate(10, 80);
  PrintText("x", false);
  Locate(12, 5);
  PrintText("y", false);
  EXPECT_EQ(CharAt(Cells(), 12, 5), 'y');
}

// A named call with one out-of-range argument, run inside Run so that the program end it causes
// can be observed.
struct BadArgument {
  const char* name;
  std::function<void()> call;
};

void PrintTo(const BadArgument& c, std::ostream* os) { *os << c.name; }

class IllegalFunctionCall : public TextConsoleTest, public ::testing::WithParamInterface<BadArgument> {};

// The output ends on row 3, so the report must take row 4. The prefix is 52 characters long, which
// puts the 9-character address at offset 52; it is checked for uppercase hex digits and colons,
// with a colon at index 4.
TEST_P(IllegalFunctionCall, EndsTheProgramWithItsReport) {
  Locate(3, 10);
  PrintText("some output", false);
  const HeadlessOutcome outcome = Run(GetParam().call);
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.status, 5);
  // The report starts on a fresh line below the output.
  const std::string line = RowText(Cells(), 4);
  EXPECT_EQ(line.rfind("Illegal function call in module KVR-APP2 at address ", 0), 0u) << line;
  const std::string location = line.substr(52, 9);
  EXPECT_TRUE(std::all_of(location.begin(), location.end(),
                          [](char c) { return c == ':' || std::isdigit(c) || (c >= 'A' && c <= 'F'); }))
      << location;
  EXPECT_EQ(location[4], ':');
  EXPECT_EQ(RowText(Cells(), 5), Repeat(' ', 80));  // not interactive: no key prompt
}

// Each argument is one step past a legal edge: rows 1 to 25, columns 1 to 80, visibility 0 or 1,
// foreground 0 to 31, background 0 to 15.
INSTANTIATE_TEST_SUITE_P(
    Cases, IllegalFunctionCall,
    ::testing::Values(BadArgument{"Row26", [] { Locate(26, 1); }},
                      BadArgument{"Column81", [] { Locate(1, 81); }},
                      BadArgument{"Row0", [] { Locate(0, 5); }},
                      BadArgument{"Visibility2", [] { Locate(1, 1, 2); }},
                      BadArgument{"Foreground32", [] { SetColor(32, 0); }},
                      BadArgument{"BackgroundNegative", [] { SetColor(7, -1); }},
                      BadArgument{"Background16", [] { SetColor(7, 16); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The legal extremes must let the body run through without ending the program.
TEST_F(TextConsoleTest, LegalEdgesAreAccepted) {
  const HeadlessOutcome outcome = Run([] {
    Locate(25, 1);
    Locate(1, 80);
    SetColor(31, 15);
    SetColor(0, 0);
  });
  EXPECT_FALSE(outcome.ended);
}

// The queued "a" is dropped and "b", due at 2,000,000 microseconds, ends the wait, so the clock
// stands there and the script is empty. Code 61 puts "Disk full" on row 1 and the prompt on row 3,
// and leaves the cursor on row 4.
TEST_F(TextConsoleTest, InteractiveFailureWaitsForAFreshKey) {
  platform.interactive = true;
  platform.Press("a");               // already waiting: discarded
  platform.PressAt(2000000, "b");    // the key that ends the wait
  const HeadlessOutcome outcome = Run([] { FailProgram(61); });
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.status, 61);
  EXPECT_EQ(RowText(Cells(), 1).substr(0, 10), "Disk full ");
  EXPECT_EQ(RowText(Cells(), 3).substr(0, 31), "Hit any key to return to system");
  EXPECT_TRUE(platform.script.empty());
  EXPECT_EQ(platform.nowMicros, 2000000);
  EXPECT_EQ(CursorRow(), 4);
}

// A code with no message of its own, such as 3, yields "Unprintable error".
TEST(FailureMessage, KnownAndUnknownCodes) {
  EXPECT_EQ(FailureMessage(64), "Bad file name");
  EXPECT_EQ(FailureMessage(75), "Path/File access error");
  EXPECT_EQ(FailureMessage(3), "Unprintable error");
}

}  // namespace
