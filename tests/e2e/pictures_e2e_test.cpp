// The built program in a pseudo-terminal: the main picture after start-up
// and the sign-off picture after quitting, cell by cell as a terminal
// emulator shows them, against the program's own tables.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "e2e/pty_session.h"
#include "platform/cp437.h"
#include "screen/art_images.h"
#include "screen/text_console.h"

namespace {

// The VGA's default text colours, which every screen shows once faded in.
constexpr std::array<PtyColour, 16> kTextColours = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// The picture painted on a screen cleared to 7 on 0, as the program paints it.
ScreenCells Painted(const std::function<void()>& paint) {
  ResetConsole();
  paint();
  return Console().cells;
}

int32_t Packed(PtyColour colour) { return (colour.red << 16) | (colour.green << 8) | colour.blue; }

// Compares what the terminal shows with the painted cells: the glyph, its
// colour where the glyph has ink, the background where it shows (a full
// block's is its own colour).
CellSight Painted(const ScreenCells& cells, int row, int column) {
  const int offset = 2 * (80 * (row - 1) + (column - 1));
  const uint8_t attribute = cells[offset + 1];
  CellSight wanted{Cp437ToUnicode(cells[offset]), Packed(kTextColours[attribute & 15]),
                   Packed(kTextColours[(attribute >> 4) & 7]), (attribute & 0x80) != 0};
  if (wanted.glyph == U'\u2588' && !wanted.blink) wanted.bg = wanted.fg;
  return wanted;
}

void ExpectShown(const PtySession& session, const ScreenCells& cells, int row, int column) {
  const CellSight wanted = Painted(cells, row, column);
  ASSERT_TRUE(SameSight(session.SightAt(row, column), wanted))
      << "row " << row << ", column " << column << ": " << SightKey(session.SightAt(row, column)) << " for "
      << SightKey(wanted) << "\n"
      << session.Screen();
}

TEST(PicturesE2e, MainPictureAfterStartUpAndSignOffAfterQuitting) {
  const ScreenCells mainScreen = Painted(PaintMainImage);
  const ScreenCells signOff = Painted(PaintSignOffImage);

  // The fade-in has ended when the whitest ink is white.
  int whiteRow = 0, whiteColumn = 0;
  for (int cell = 0; cell < 80 * 21 && whiteRow == 0; ++cell) {
    if (mainScreen[2 * cell] != ' ' && mainScreen[2 * cell + 1] == 15) {
      whiteRow = cell / 80 + 1;
      whiteColumn = cell % 80 + 1;
    }
  }
  ASSERT_NE(whiteRow, 0);

  PtySession session;
  ASSERT_TRUE(session.WaitForText("enter to accept", 10000)) << session.Screen();
  ASSERT_TRUE(session.WaitFor(
      [&] { return SameSight(session.SightAt(whiteRow, whiteColumn), Painted(mainScreen, whiteRow, whiteColumn)); },
      10000));
  session.Settle(300);
  for (int row = 1; row <= 21; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const bool menuItem = row >= 17 && row <= 20 && column >= 26 && column <= 53;
      if (!menuItem) ExpectShown(session, mainScreen, row, column);
    }
  }
  // A few cells that make the picture what it is, named for the reader.
  EXPECT_EQ(SightKey(session.SightAt(15, 2)), SightKey({U'█', Packed(kTextColours[8]), 0, false}));
  EXPECT_EQ(session.CharAt(16, 2), U'▓');
  EXPECT_EQ(session.Text(16, 5, 7), "───");
  EXPECT_NE(session.Row(1).find("talbrisk"), std::string::npos);

  session.Send(ptykeys::kEsc);
  const auto end = session.WaitExit(10000);
  ASSERT_TRUE(end.has_value());
  for (int row = 1; row <= 8; ++row) {
    for (int column = 1; column <= 80; ++column) ExpectShown(session, signOff, row, column);
  }
  EXPECT_NE(session.Row(7).find("KOLVAR PRODUCTIONS"), std::string::npos);
  EXPECT_EQ(session.Foreground(7, 45), kTextColours[11]);
  EXPECT_EQ(session.CursorRow(), 9);
  EXPECT_EQ(session.CursorColumn(), 1);
}

}  // namespace
