// kvr-app --serve end to end: the built program serving WebSocket callers
// that speak the wire as the page does.
#include <signal.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <thread>

#include "e2e/board_application.h"
#include "e2e/web_server_process.h"
#include "e2e/web_caller.h"

namespace {

constexpr int kStepMs = 30000;

// Completes a board application from the main menu through both closing
// pages; the session then ends by itself.
void CompleteBoardApplication(WebCaller& caller, std::string_view handle, std::string_view abbreviation) {
  ASSERT_TRUE(TypeBoardApplication(caller, handle, abbreviation, kStepMs)) << caller.Screen();
  ASSERT_TRUE(caller.WaitForText("Press enter...", kStepMs)) << caller.Screen();
  ASSERT_TRUE(caller.Row(16).starts_with("Press enter...")) << caller.Screen();
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitForText(" You'll be notified soon.", kStepMs)) << caller.Screen();
  ASSERT_TRUE(caller.WaitForText("Press enter...", kStepMs)) << caller.Screen();
  caller.Send("\r");
  EXPECT_EQ(caller.WaitForEnd(kStepMs), wire::EndHow::kProgramEnded) << caller.Screen();
  EXPECT_TRUE(caller.WaitForText("Read the APP file for more details.", 1000)) << caller.Screen();
}

// The file on the server is the program's own text of the answers (its date
// line by its form), and the FILE message carried the same bytes.
void ExpectBoardFile(const ScratchDirectory& dir, const WebCaller& caller, std::string_view handle,
                     std::string_view abbreviation, const std::string& name) {
  const std::string onDisk = ReadFile(dir.path / name);
  EXPECT_EQ(WithDateLineOf(ExpectedBoardFile(handle, abbreviation), onDisk), onDisk);
  const std::vector<wire::FileMessage> files = caller.Files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, name);
  EXPECT_EQ(files[0].bytes, onDisk);
}

TEST(WebServer, ABoardApplicationOverTheWireGivesTheSameFileOnTheServerAndInTheDownload) {
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  WebCaller caller(server.Port());
  ASSERT_TRUE(caller.Connected());
  CompleteBoardApplication(caller, "Tess Wäb", "TW");  // a code page 437 letter in the handle
  EXPECT_EQ(FileNames(dir.path), std::vector<std::string>{"tw-kvr.app"});
  ExpectBoardFile(dir, caller, "Tess Wäb", "TW", "tw-kvr.app");
  EXPECT_TRUE(caller.WaitForClose(5000));
  ASSERT_TRUE(server.WaitForLog(": completed\n", 5000)) << server.Log();
  EXPECT_EQ(server.Log().find("Tess"), std::string::npos) << "no answer in the log";
  EXPECT_TRUE(server.WaitForSessions(0, 1000));
}

TEST(WebServer, ADroppedConnectionEndsItsSessionAtOnceWritingNothing) {
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  WebCaller caller(server.Port());
  ASSERT_TRUE(caller.WaitForText("board application", kStepMs)) << caller.Screen();
  caller.Settle();
  caller.Send("\x1b[B\r");
  ASSERT_TRUE(caller.WaitForText("SysOp General Info", kStepMs)) << caller.Screen();
  caller.Settle();
  caller.Send("Half a handle");
  ASSERT_TRUE(caller.WaitForText("Half a handle", kStepMs)) << caller.Screen();
  ASSERT_EQ(server.Sessions().size(), 1u);
  caller.Drop();
  EXPECT_TRUE(server.WaitForSessions(0, 1000)) << "the session's process is still there";
  EXPECT_TRUE(server.WaitForLog(": connection lost\n", 1000)) << server.Log();
  EXPECT_TRUE(FileNames(dir.path).empty()) << "no file and no temporary file";
}

TEST(WebServer, TwoCallersAtOnceEachCompleteTheirOwnApplication) {
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  WebCaller first(server.Port()), second(server.Port());
  ASSERT_TRUE(first.Connected() && second.Connected());
  std::thread other([&] { CompleteBoardApplication(second, "Second Sysop", "SE"); });
  CompleteBoardApplication(first, "First Sysop", "FI");
  other.join();
  EXPECT_EQ(FileNames(dir.path), (std::vector<std::string>{"fi-kvr.app", "se-kvr.app"}));
  ExpectBoardFile(dir, first, "First Sysop", "FI", "fi-kvr.app");
  ExpectBoardFile(dir, second, "Second Sysop", "SE", "se-kvr.app");
}

TEST(WebServer, AtMaxSessionsTheNextCallerGetsTheBusyPage) {
  ScratchDirectory dir;
  WebServerProcess server({"--max-sessions", "1"}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  EXPECT_EQ(HttpGet(server.Port(), "/").status, 200);
  auto seated = std::make_unique<WebCaller>(server.Port());
  ASSERT_TRUE(seated->Connected());
  ASSERT_TRUE(server.WaitForSessions(1, 5000));

  const HttpAnswer busy = HttpGet(server.Port(), "/");
  EXPECT_EQ(busy.status, 503);
  EXPECT_NE(busy.body.find("busy"), std::string::npos) << busy.body;
  WebCaller refused(server.Port());
  EXPECT_FALSE(refused.Connected());
  EXPECT_EQ(UpgradeAnswer(server.Port(), "http://127.0.0.1:" + std::to_string(server.Port())).status, 503);

  seated.reset();  // the seat comes free once its process is gone
  ASSERT_TRUE(server.WaitForSessions(0, 1000));
  EXPECT_EQ(HttpGet(server.Port(), "/").status, 200);
  WebCaller next(server.Port());
  EXPECT_TRUE(next.Connected());
}

TEST(WebServer, AnswersThePageFilesAndRefusesEverythingElse) {
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  const HttpAnswer page = HttpGet(server.Port(), "/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("<html"), std::string::npos);
  const HttpAnswer head = HttpGet(server.Port(), "/", "HEAD");
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.body.empty());

  struct Refused {
    std::string method, target;
    int status;
  };
  for (const Refused& refused : {Refused{"GET", "/nothing-here", 404}, Refused{"GET", "/../../etc/passwd", 404},
                                 Refused{"POST", "/", 404}, Refused{"DELETE", "/", 404}}) {
    EXPECT_EQ(HttpGet(server.Port(), refused.target, refused.method).status, refused.status)
        << refused.method << " " << refused.target;
  }

  for (const std::string origin : {"http://evil.example", "http://127.0.0.1:1", "null"}) {
    WebCallerOptions options;
    options.origin = origin;
    WebCaller stranger(server.Port(), options);
    EXPECT_FALSE(stranger.Connected()) << origin;
    EXPECT_EQ(UpgradeAnswer(server.Port(), origin).status, 403) << origin;
  }
  EXPECT_TRUE(server.Sessions().empty());
}

TEST(WebServer, AMalformedMessageEndsThatSessionOnlyWritingNothing) {
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  WebCaller bystander(server.Port());
  ASSERT_TRUE(bystander.WaitForText("board application", kStepMs)) << bystander.Screen();

  struct Case {
    const char* what;
    std::string message;
    bool text;
  };
  const Case cases[] = {
      {"a text message", "\x01" "a", true},
      {"an unknown type", "\x07" "a", false},
      {"a key cut short", std::string("\x01" "a\0", 3), false},
      {"an empty message", "", false},
      {"a type alone", "\x01", false},
      {"one byte over the limit", "\x01" + std::string(wire::kMaxKeysMessage, 'a'), false},
      {"a flood that compresses well", "\x01" + std::string(1 << 20, 'a'), false},
  };
  for (const Case& c : cases) {
    WebCaller caller(server.Port());
    ASSERT_TRUE(caller.WaitForText("board application", kStepMs)) << c.what;
    caller.SendRaw(c.message, c.text);
    EXPECT_TRUE(caller.WaitForClose(3000)) << c.what;
    const std::optional<wire::EndHow> end = caller.WaitForEnd(0);
    if (end) {
      EXPECT_EQ(*end, wire::EndHow::kFailure) << c.what;
    }
    EXPECT_TRUE(server.WaitForSessions(1, 2000)) << c.what;
  }
  EXPECT_TRUE(FileNames(dir.path).empty());
  const std::string log = server.Log();
  size_t malformed = 0;
  for (size_t at = log.find(": malformed message\n"); at != std::string::npos;
       at = log.find(": malformed message\n", at + 1)) {
    ++malformed;
  }
  EXPECT_EQ(malformed, std::size(cases)) << log;

  // The bystander's session went on untouched.
  bystander.Settle();
  bystander.Send("\x1b[B\r");
  EXPECT_TRUE(bystander.WaitForText("SysOp General Info", kStepMs)) << bystander.Screen();
}

TEST(WebServer, SigtermEndsEverySessionWithinASecondAndExitsZero) {
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  WebCaller first(server.Port()), second(server.Port());
  ASSERT_TRUE(first.WaitForText("board application", kStepMs)) << first.Screen();
  first.Settle();
  first.Send("\x1b[B\r");
  ASSERT_TRUE(first.WaitForText("SysOp General Info", kStepMs)) << first.Screen();
  first.Send("Midway");
  ASSERT_TRUE(first.WaitForText("Midway", kStepMs)) << first.Screen();
  ASSERT_TRUE(second.WaitForText("board application", kStepMs)) << second.Screen();

  server.Signal(SIGTERM);
  EXPECT_EQ(first.WaitForEnd(1000), wire::EndHow::kServerStopping);
  EXPECT_EQ(second.WaitForEnd(1000), wire::EndHow::kServerStopping);
  EXPECT_EQ(server.WaitExit(1500), 0);
  EXPECT_TRUE(FileNames(dir.path).empty());
  const std::string log = server.Log();
  size_t stopped = 0;
  for (size_t at = log.find(": server stopping\n"); at != std::string::npos; at = log.find(": server stopping\n", at + 1)) {
    ++stopped;
  }
  EXPECT_EQ(stopped, 2u) << log;
}

TEST(WebServer, AStalledCallerSlowsNoOtherSession) {
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  // The stalled caller reads nothing and keeps asking for screens: its
  // session's messages pile up until the connection takes no more.
  WebCallerOptions stalling;
  stalling.stalled = true;
  WebCaller stalled(server.Port(), stalling);
  ASSERT_TRUE(stalled.Connected());
  for (int i = 0; i < 20; ++i) stalled.Send("\x1b[B\x1b[B\r\x1b");

  WebCaller caller(server.Port());
  CompleteBoardApplication(caller, "Busy Sysop", "BS");
  ExpectBoardFile(dir, caller, "Busy Sysop", "BS", "bs-kvr.app");

  // The stalled session was never stuck in a write: dropped, it ends at once.
  ASSERT_EQ(server.Sessions().size(), 1u);
  stalled.Drop();
  EXPECT_TRUE(server.WaitForSessions(0, 1000));
}

}  // namespace
