// A whole board application in the real program: typed into a terminal,
// completed, the closing screens read, and the file checked on disk.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "e2e/board_application.h"

namespace {

namespace fs = std::filesystem;

std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

TEST(ClosingEndToEnd, ABoardApplicationEndsWithItsFileAndTheSignOff) {
  ScratchDirectory dir;
  ASSERT_FALSE(dir.path.empty());
  PtyOptions options;
  options.workingDirectory = dir.path.string();
  PtySession session(options);
  // The handle has a letter of code page 437.
  ASSERT_TRUE(TypeBoardApplication(session, "Zed Näsi", "TB")) << session.Screen();

  ASSERT_TRUE(session.WaitForText(" 1. The text file generated (tb-kvr.app)", 20000)) << session.Screen();
  ASSERT_TRUE(session.WaitForText("Press enter...", 20000)) << session.Screen();
  EXPECT_EQ(session.Row(8), Padded(" Finished! Thanks for filling in this this form!"));
  EXPECT_EQ(session.Row(16), Padded("Press enter..."));
  session.Send("x");  // not Enter: the page stays
  session.Send(ptykeys::kEnter);
  ASSERT_TRUE(session.WaitForText("->  apply@kolvar.example  <-", 20000)) << session.Screen();
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(20) == Padded("Press enter..."); }, 20000))
      << session.Screen();
  session.Send(ptykeys::kEnter);

  ASSERT_TRUE(session.WaitForText("Read the APP file for more details.", 20000)) << session.Screen();
  const auto end = session.WaitExit(20000);
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 0);
  session.Pump(200);
  EXPECT_EQ(session.Row(9), Padded("Don't forget to pack the file tb-kvr.app and samples of your board artwork and"));
  EXPECT_EQ(session.Row(10), Padded("to send it to apply@kolvar.example."));
  EXPECT_EQ(session.Row(12), Padded("Read the APP file for more details."));
  EXPECT_EQ(session.CursorRow(), 14);
  EXPECT_EQ(session.CursorColumn(), 1);

  // The file: code page 437 with CR LF, four page blocks, the answers typed.
  EXPECT_EQ(FileNames(dir.path), std::vector<std::string>{"tb-kvr.app"});
  const std::string text = ReadFile(dir.path / "tb-kvr.app");
  size_t lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 128u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_NE(text.find("\r\n      Your handle: Zed N\x84si\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n  2-letter abbrev: TB\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n     1. This text file (tb-kvr.app)\r\n"), std::string::npos);
  EXPECT_TRUE(std::regex_search(text, std::regex("\r\n Date: \\d\\d-\\d\\d-\\d{4} {46}Time: \\d\\d:\\d\\d:\\d\\d\r\n")));
}

// Under a file-size limit the write stops short and then fails: that is a
// full disk, reported as such, with the earlier file kept, no temporary file
// left and the terminal given back.
TEST(ClosingEndToEnd, AFileSizeLimitIsDiskFull) {
  ScratchDirectory dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string earlier = "earlier application\r\n";
  std::ofstream(dir.path / "tb-kvr.app", std::ios::binary) << earlier;
  PtyOptions options;
  options.workingDirectory = dir.path.string();
  options.fileSizeLimit = 4096;  // about half of a board application's file
  PtySession session(options);
  ASSERT_TRUE(TypeBoardApplication(session, "Zed", "TB")) << session.Screen();

  ASSERT_TRUE(session.WaitForText("Disk full in module KVR-APP2 at address ", 20000)) << session.Screen();
  ASSERT_TRUE(session.WaitForText("Hit any key to return to system", 20000)) << session.Screen();
  // Keys pressed during the failure's short pause are dropped: press until it ends.
  std::optional<PtyExit> end;
  for (int attempt = 0; attempt < 40 && !end; ++attempt) {
    session.Send("x");
    end = session.WaitExit(500);
  }
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->exited) << "signal " << end->status;
  EXPECT_EQ(end->status, 61);
  EXPECT_EQ(FileNames(dir.path), std::vector<std::string>{"tb-kvr.app"});
  EXPECT_EQ(ReadFile(dir.path / "tb-kvr.app"), earlier);
  EXPECT_EQ(session.ModesNow().c_lflag, session.ModesAtStart().c_lflag);
}

}  // namespace
