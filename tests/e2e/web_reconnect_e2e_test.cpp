// A browser's page that goes away (a reload, a closed tab, a dropped line)
// and comes back with its session's token: the same session, its screen as
// it was; the newest connection wins; a page not back in time ends its
// session writing nothing; the idle limit keeps counting while it is away,
// and row 25 warns before it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e/board_application.h"
#include "e2e/web_caller.h"
#include "e2e/web_server_process.h"
#include "platform/idle_warning.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStepMs = 30000;

WebCallerOptions Page(const std::string& token = {}) {
  WebCallerOptions options;
  options.protocols = token.empty() ? "kvr" : "kvr, kvr." + token;
  return options;
}

bool Empty(const fs::path& directory) { return fs::recursive_directory_iterator(directory) == fs::recursive_directory_iterator(); }

// From the main menu into the form, with part of a handle typed.
void IntoTheForm(WebCaller& caller, const std::string& typed) {
  ASSERT_TRUE(caller.WaitForText("board application", kStepMs)) << caller.Screen();
  caller.Settle();
  caller.Send("\x1b[B\r");
  ASSERT_TRUE(caller.WaitForText("SysOp General Info", kStepMs)) << caller.Screen();
  caller.Settle();
  caller.Send(typed);
  ASSERT_TRUE(caller.WaitForText(typed, kStepMs)) << caller.Screen();
  caller.Settle();
}

TEST(WebReconnect, APageComingBackWithItsTokenGetsItsSessionAndScreenAndTheNewestWins) {
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  WebCaller first(server.Port(), Page());
  ASSERT_TRUE(first.Connected());
  EXPECT_EQ(first.AnsweredProtocol(), "kvr");
  const std::string token = first.WaitForToken(kStepMs);
  ASSERT_EQ(token.size(), 64u);
  IntoTheForm(first, "Half a handle");
  const Frame before = first.Shown();
  first.Drop();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(server.Sessions().size(), 1u) << "the session waits for its page";

  WebCaller second(server.Port(), Page(token));
  ASSERT_TRUE(second.Connected());
  EXPECT_EQ(second.WaitForToken(kStepMs), token);
  ASSERT_TRUE(second.WaitForText("Half a handle", kStepMs)) << second.Screen();
  second.Settle();
  EXPECT_TRUE(second.Shown() == before) << "the screen comes back exactly:\n" << second.Screen();
  second.Send(" more");
  ASSERT_TRUE(second.WaitForText("Half a handle more", kStepMs)) << second.Screen();

  // The same token again while the second is live: the third takes over
  // and the second is closed.
  WebCaller third(server.Port(), Page(token));
  ASSERT_TRUE(third.Connected());
  ASSERT_TRUE(third.WaitForText("Half a handle more", kStepMs)) << third.Screen();
  EXPECT_TRUE(second.WaitForClose(5000)) << "the connection replaced is closed";
  third.Send("!");
  EXPECT_TRUE(third.WaitForText("Half a handle more!", kStepMs)) << third.Screen();
  EXPECT_EQ(server.Sessions().size(), 1u) << "no new session on the way";
  EXPECT_EQ(server.Log().find(" end="), std::string::npos) << server.Log();
}

// Three seconds for the page to come back in the test tool.
TEST(WebReconnect, APageNotBackInTimeEndsItsSessionWritingNothingAndItsTokenGetsANewSession) {
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string(), KVR_SHORT_WEB_APP);
  ASSERT_NE(server.Port(), 0) << server.Log();
  std::string token;
  {
    WebCaller page(server.Port(), Page());
    token = page.WaitForToken(kStepMs);
    IntoTheForm(page, "Half a handle");
    page.Drop();
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(server.Sessions().size(), 1u) << "the session waits for its page";
  EXPECT_TRUE(server.WaitForSessions(0, 5000)) << "the session's process is still there";
  EXPECT_TRUE(server.WaitForLog(" end=carrier-lost file=-\n", 1000)) << server.Log();
  EXPECT_TRUE(Empty(dir.path)) << "no folder, no file and no temporary file";

  WebCaller late(server.Port(), Page(token));
  ASSERT_TRUE(late.Connected());
  const std::string fresh = late.WaitForToken(kStepMs);
  EXPECT_EQ(fresh.size(), 64u);
  EXPECT_NE(fresh, token) << "a new session, with a token of its own";
  EXPECT_TRUE(late.WaitForText("board application", kStepMs)) << late.Screen();
}

// An idle limit of eight seconds and the warning four before it, in the test tool.
TEST(WebReconnect, RowTwentyFiveWarnsBeforeTheIdleLimitAndAKeyClearsIt) {
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string(), KVR_SHORT_WEB_APP);
  ASSERT_NE(server.Port(), 0) << server.Log();
  WebCaller caller(server.Port());
  ASSERT_TRUE(caller.WaitForText("board application", kStepMs)) << caller.Screen();
  caller.Settle();
  caller.Send("\x1b[B");
  caller.Settle();
  const std::string lastRow = caller.Row(25);
  ASSERT_TRUE(caller.WaitForText(kIdleWarningText, 6000)) << caller.Screen();
  EXPECT_EQ(caller.Row(25).find(kIdleWarningText), 0u) << caller.Screen();
  caller.Send("\x1b[A");
  caller.Settle();
  EXPECT_EQ(caller.Row(25), lastRow) << "a key clears the warning";
  EXPECT_FALSE(caller.WaitForEnd(2000)) << "the key counts: the session goes on";
}

// The idle limit keeps counting while the page is away: a drop is no way
// around it.
TEST(WebReconnect, TheIdleLimitKeepsCountingWhileThePageIsAway) {
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string(), KVR_SHORT_WEB_APP);
  ASSERT_NE(server.Port(), 0) << server.Log();
  WebCaller first(server.Port(), Page());
  const std::string token = first.WaitForToken(kStepMs);
  ASSERT_TRUE(first.WaitForText("board application", kStepMs)) << first.Screen();
  first.Settle();
  first.Send("\x1b[B");
  ASSERT_TRUE(first.WaitForText(kIdleWarningText, 6000)) << first.Screen();
  // Away from two seconds before the idle limit: it comes within the three
  // seconds the session waits, and ends it as idle.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  first.Drop();
  EXPECT_TRUE(server.WaitForLog(" end=idle file=-\n", 5000)) << server.Log();
  EXPECT_TRUE(server.WaitForSessions(0, 5000));
  WebCaller second(server.Port(), Page(token));
  EXPECT_NE(second.WaitForToken(kStepMs), token);
}

}  // namespace
