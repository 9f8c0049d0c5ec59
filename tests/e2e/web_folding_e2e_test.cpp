// Typed text from the page over the wire: folded as the terminal folds it,
// and a character with no form answered with BELL.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "e2e/board_application.h"
#include "e2e/pty_session.h"
#include "e2e/web_caller.h"
#include "e2e/web_server_process.h"

namespace {

// Each wait on the screen allows thirty seconds, so a slow start of the server or of its session
// does not fail the test.
constexpr int kStepMs = 30000;

TEST(WebFolding, TypedTextIsFoldedAndACharacterWithNoFormRingsTheBell) {
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  WebCaller caller(server.Port());
  ASSERT_TRUE(caller.WaitForText("board application", kStepMs)) << caller.Screen();
  caller.Settle();
  caller.Send(ptykeys::kDown);
  caller.Send(ptykeys::kEnter);
  ASSERT_TRUE(caller.WaitForText("SysOp General Info", kStepMs)) << caller.Screen();
  caller.Settle();
  // A raw message whose first byte is the text type, followed by UTF-8; both letters have a form,
  // so nothing rings.
  caller.SendRaw(std::string(1, static_cast<char>(wire::kText)) + "Zé");
  ASSERT_TRUE(caller.WaitForText("Zé", kStepMs)) << caller.Screen();
  EXPECT_EQ(caller.Bells(), 0);
  caller.SendRaw(std::string(1, static_cast<char>(wire::kText)) + "€łœ");
  // The folded result: ł becomes l, œ becomes oe, and € adds nothing, so "Zé" grows to "Zéloe".
  ASSERT_TRUE(caller.WaitForText("Zéloe", kStepMs)) << caller.Screen();
  // The BELL may come after the frame that shows the text, so this polls for up to five seconds.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (caller.Bells() == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(caller.Bells(), 1);
  // After quiet, the count must still be one: € rings exactly once.
  caller.Settle();
  EXPECT_EQ(caller.Bells(), 1);
}

}  // namespace
