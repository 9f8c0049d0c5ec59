// kvr-app --serve end to end: the built program serving WebSocket callers
// that speak the wire as the page does.
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "e2e/board_application.h"
#include "e2e/web_server_process.h"
#include "e2e/web_caller.h"

namespace {

constexpr int kStepMs = 30000;

namespace fs = std::filesystem;

// Everything in the inbox, a folder's files as "folder/name", sorted:
// hidden and temporary names too, but for the keys of the samples.
std::vector<std::string> InboxEntries(const fs::path& inbox) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(inbox)) {
    const std::string name = entry.path().filename().string();
    if (name == ".sample-keys") continue;
    if (!entry.is_directory()) {
      entries.push_back(name);
      continue;
    }
    for (const auto& inner : fs::directory_iterator(entry.path())) {
      entries.push_back(name + "/" + inner.path().filename().string());
    }
  }
  std::sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
    return a.substr(a.find('/') + 1) < b.substr(b.find('/') + 1);
  });
  return entries;
}

// The inbox holds exactly one folder for each of these file names, each
// with that file alone; returns the files' paths in the same order.
std::vector<fs::path> ExpectInboxFiles(const fs::path& inbox, const std::vector<std::string>& names) {
  const std::vector<std::string> entries = InboxEntries(inbox);
  std::vector<fs::path> paths;
  EXPECT_EQ(entries.size(), names.size()) << testing::PrintToString(entries);
  for (size_t i = 0; i < entries.size() && i < names.size(); ++i) {
    EXPECT_TRUE(entries[i].ends_with("/" + names[i])) << entries[i];
    paths.push_back(inbox / entries[i]);
  }
  return paths;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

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
void ExpectBoardFile(const fs::path& path, const WebCaller& caller, std::string_view handle,
                     std::string_view abbreviation) {
  const std::string name = path.filename().string();
  const std::string onDisk = ReadFile(path);
  ASSERT_FALSE(onDisk.empty()) << path;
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
  const std::vector<fs::path> files = ExpectInboxFiles(dir.path, {"tw-kvr.app"});
  if (!files.empty()) ExpectBoardFile(files[0], caller, "Tess Wäb", "TW");
  EXPECT_TRUE(caller.WaitForClose(5000));
  ASSERT_TRUE(server.WaitForLog(" end=completed file=\"", 5000)) << server.Log();
  EXPECT_EQ(server.Log().find("Tess"), std::string::npos) << "no answer in the log";
  EXPECT_TRUE(server.WaitForSessions(0, 1000));
}

// A file the inbox cannot take (here a file size limit smaller than the
// application) still reaches the applicant: the page is sent the copy as
// not stored, the failure report follows, the inbox keeps nothing and the
// log says why.
TEST(WebServer, AnApplicationTheInboxCannotTakeIsOfferedForDownloadAllTheSame) {
  ScratchDirectory dir;
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const rlimit small{4096, saved.rlim_max};  // about half of a board application's file
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  WebServerProcess server({}, dir.path.string());  // the server and its sessions keep the limit
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  ASSERT_NE(server.Port(), 0) << server.Log();
  WebCaller caller(server.Port());
  ASSERT_TRUE(caller.Connected());
  ASSERT_TRUE(TypeBoardApplication(caller, "Tess Wäb", "TW", kStepMs)) << caller.Screen();
  ASSERT_TRUE(caller.WaitForText("Disk full in module KVR-APP2 at address ", kStepMs)) << caller.Screen() << server.Log();
  caller.Settle();
  const std::vector<wire::FileMessage> copies = caller.UnstoredFiles();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].name, "tw-kvr.app");
  EXPECT_EQ(WithDateLineOf(ExpectedBoardFile("Tess Wäb", "TW"), copies[0].bytes), copies[0].bytes);
  EXPECT_TRUE(caller.Files().empty());
  // The report takes keys only after its pause.
  ASSERT_TRUE(caller.WaitForText("Hit any key to return to system", kStepMs)) << caller.Screen();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  caller.Send("\r");
  EXPECT_EQ(caller.WaitForEnd(kStepMs), wire::EndHow::kFailure) << caller.Screen();
  ASSERT_TRUE(server.WaitForLog(" end=failed file=- reason=disk-full\n", 5000)) << server.Log();
  EXPECT_TRUE(InboxEntries(dir.path).empty());
}

// A caller that did not offer the page's protocol cannot come back: its
// session ends with its connection.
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
  EXPECT_TRUE(server.WaitForLog(" end=carrier-lost file=-\n", 1000)) << server.Log();
  EXPECT_TRUE(InboxEntries(dir.path).empty()) << "no folder, no file and no temporary file";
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
  const std::vector<fs::path> files = ExpectInboxFiles(dir.path, {"fi-kvr.app", "se-kvr.app"});
  ASSERT_EQ(files.size(), 2u);
  ExpectBoardFile(files[0], first, "First Sysop", "FI");
  ExpectBoardFile(files[1], second, "Second Sysop", "SE");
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
  const std::string ownOrigin = "http://127.0.0.1:" + std::to_string(server.Port());
  // Elsewhere an upgrade is not taken: the request is answered as a plain one.
  EXPECT_EQ(UpgradeAnswer(server.Port(), ownOrigin, "/").status, 200);
  EXPECT_EQ(UpgradeAnswer(server.Port(), ownOrigin, "/elsewhere").status, 404);
  EXPECT_TRUE(server.Sessions().empty());
}

// A TAP acts as the keys that reach what was tapped: the menu's item opens,
// a field takes the focus, and a tap on nothing does nothing.
TEST(WebServer, TapsOpenAnItemAndMoveToAField) {
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  WebCaller caller(server.Port());
  ASSERT_TRUE(caller.WaitForText("board application", kStepMs)) << caller.Screen();
  caller.SendRaw(wire::EncodeTap({3, 3}));
  caller.SendRaw(wire::EncodeTap({18, 40}));
  ASSERT_TRUE(caller.WaitForText("SysOp General Info", kStepMs)) << caller.Screen();
  caller.SendRaw(wire::EncodeTap({12, 2}));
  caller.Send("Zed");
  ASSERT_TRUE(caller.WaitForText("Real name: [Zed.", kStepMs)) << caller.Screen();
  caller.Settle();
  EXPECT_EQ(caller.Shown().cursorRow, 12);
  EXPECT_NE(caller.Row(10).find("Your handle: [.........................]"), std::string::npos) << caller.Screen();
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
      {"a TAP cut short", "\x02\x12", false},
      {"a TAP with a byte too many", "\x02\x12\x28\x28", false},
      {"a TAP below the screen", "\x02\x1a\x28", false},
      {"a TAP right of the screen", "\x02\x12\x51", false},
      {"a TAP as text", "\x02\x12\x28", true},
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
  EXPECT_TRUE(InboxEntries(dir.path).empty());
  EXPECT_EQ(Count(server.Log(), " end=failed file=-\n"), std::size(cases)) << server.Log();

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
  EXPECT_TRUE(InboxEntries(dir.path).empty());
  EXPECT_EQ(Count(server.Log(), " end=server-stopping file=-\n"), 2u) << server.Log();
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
  for (int i = 0; i < 20; ++i) stalled.Send("\x1b[B\x1b[B\r\r");  // the information screen and back

  WebCaller caller(server.Port());
  CompleteBoardApplication(caller, "Busy Sysop", "BS");
  const std::vector<fs::path> files = ExpectInboxFiles(dir.path, {"bs-kvr.app"});
  if (!files.empty()) ExpectBoardFile(files[0], caller, "Busy Sysop", "BS");

  // The stalled session was never stuck in a write: dropped, it ends at once.
  ASSERT_TRUE(server.WaitForSessions(1, 5000)) << "the stalled session is still there";
  stalled.Drop();
  EXPECT_TRUE(server.WaitForSessions(0, 1000));
}

}  // namespace
