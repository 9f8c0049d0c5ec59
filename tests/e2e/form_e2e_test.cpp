// The board application in a real terminal: typing, moving between fields
// and pages, and leaving with Esc.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "e2e/board_application.h"
#include "e2e/pty_session.h"

namespace {

constexpr PtyColour kLightCyan{85, 255, 255};
constexpr PtyColour kCyan{0, 170, 170};
constexpr PtyColour kBrightWhite{255, 255, 255};

const char* const kMenuHelp = "       user cursor keys to select option - enter to accept - esc to quit       ";

TEST(FormE2e, BoardFormTypeMovePasteAndAbort) {
  PtySession session;
  ASSERT_TRUE(session.WaitForText("board application")) << session.Screen();
  session.Settle();
  session.Send(ptykeys::kDown);
  session.Send(ptykeys::kEnter);
  ASSERT_TRUE(session.WaitFor([&] { return session.Text(8, 1, 8) == "Page 1/4"; })) << session.Screen();
  session.Settle();
  EXPECT_EQ(session.Text(8, 62, 79), "SysOp General Info");
  EXPECT_EQ(session.Text(24, 1, 18), "[ENTER] Next field");
  EXPECT_EQ(session.Foreground(10, 19), kLightCyan);  // the focused field
  EXPECT_EQ(session.Foreground(11, 19), kCyan);

  session.Send("Tal");
  ASSERT_TRUE(session.WaitFor([&] { return session.Text(10, 19, 24) == "[Tal.."; })) << session.Screen();
  session.Settle();
  EXPECT_EQ(session.Foreground(10, 22), kBrightWhite);  // the fade has ended in white
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_EQ(session.CursorRow(), 10);
  EXPECT_EQ(session.CursorColumn(), 23);

  session.Send(ptykeys::kEnter);
  ASSERT_TRUE(session.WaitFor([&] { return session.CursorRow() == 11; })) << session.Screen();
  session.Settle();
  EXPECT_EQ(session.CursorColumn(), 20);
  EXPECT_EQ(session.Foreground(11, 19), kLightCyan);
  EXPECT_EQ(session.Foreground(10, 19), kCyan);

  // A paste longer than the two-letter field, with a line break in it: the
  // field takes what fits and the focus stays.
  session.Send("\x1b[200~tbXYZ\r\nmore\x1b[201~");
  ASSERT_TRUE(session.WaitFor([&] { return session.Text(11, 19, 22) == "[tb]"; })) << session.Screen();
  session.Settle();
  EXPECT_EQ(session.CursorRow(), 11);
  EXPECT_EQ(session.CursorColumn(), 22);
  EXPECT_EQ(session.Text(12, 19, 21), "[..");

  session.Send(ptykeys::kUp);
  ASSERT_TRUE(session.WaitFor([&] { return session.CursorRow() == 10 && session.CursorColumn() == 23; }))
      << session.Screen();

  session.Send(ptykeys::kPgDn);
  ASSERT_TRUE(session.WaitFor([&] { return session.Text(8, 1, 8) == "Page 2/4"; }, 10000)) << session.Screen();
  session.Settle();
  EXPECT_EQ(session.Text(8, 63, 79), "Board Information");
  EXPECT_EQ(session.Text(10, 1, 19), "      Board name: [");
  EXPECT_EQ(session.CursorRow(), 10);
  EXPECT_EQ(session.CursorColumn(), 20);

  session.Send(ptykeys::kPgUp);
  ASSERT_TRUE(session.WaitFor([&] { return session.Text(8, 1, 8) == "Page 1/4"; }, 10000)) << session.Screen();
  session.Settle();
  EXPECT_EQ(session.Text(10, 1, 24), "     Your handle: [Tal..");  // the answer was kept

  session.Send(ptykeys::kEsc);
  ASSERT_TRUE(session.WaitFor([&] { return session.Text(22, 1, 79) == kMenuHelp; }, 10000)) << session.Screen();
  session.Settle();
  EXPECT_EQ(session.Text(17, 26, 53), "     artist application     ");
  EXPECT_EQ(session.Text(10, 1, 24).find("Tal"), std::string::npos);

  session.Send(ptykeys::kEsc);
  const auto end = session.WaitExit(10000);
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 0);
}

// The abbreviation takes no character a file name may not hold, and the
// form will not finish without one that can name the file: the focus goes
// back to it with a line on row 25, and then a good one writes the file.
TEST(FormE2e, TheAbbreviationMustNameTheFile) {
  ScratchDirectory dir;
  ASSERT_FALSE(dir.path.empty());
  PtyOptions options;
  options.workingDirectory = dir.path.string();
  PtySession session(options);
  ASSERT_TRUE(TypeBoardApplication(session, "Tal", "/.")) << session.Screen();

  ASSERT_TRUE(session.WaitFor([&] { return session.Text(8, 1, 8) == "Page 1/4" && session.CursorRow() == 11; }, 10000))
      << session.Screen();
  session.Settle();
  EXPECT_EQ(session.Text(25, 2, 62), "Type a 2-letter abbreviation: it names your application file.");
  EXPECT_EQ(session.Foreground(25, 2), kLightCyan);
  EXPECT_EQ(session.Text(10, 19, 24), "[Tal..");
  EXPECT_EQ(session.Text(11, 19, 22), "[..]");  // neither "/" nor "." was typed
  EXPECT_EQ(session.CursorColumn(), 20);
  EXPECT_TRUE(FileNames(dir.path).empty());

  session.Send("TB");
  ASSERT_TRUE(session.WaitFor([&] { return session.Text(11, 19, 22) == "[TB]"; })) << session.Screen();
  session.Settle();
  EXPECT_EQ(session.Text(25, 1, 80), std::string(80, ' '));
  for (int page = 1; page <= 4; ++page) {
    session.Send(ptykeys::kPgDn);
    session.Settle(300, 15000);
  }
  ASSERT_TRUE(session.WaitForText("Press enter...", 20000)) << session.Screen();
  ASSERT_EQ(FileNames(dir.path), std::vector<std::string>{"tb-kvr.app"});
  const std::string text = ReadFile(dir.path / "tb-kvr.app");
  EXPECT_EQ(text, WithDateLineOf(ExpectedBoardFile("Tal", "TB"), text));
  session.Signal(SIGTERM);
  session.WaitExit(10000);
}

}  // namespace
