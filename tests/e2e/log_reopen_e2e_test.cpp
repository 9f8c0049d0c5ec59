// kvr-app --serve --log FILE and logrotate: after the file is moved away,
// SIGUSR1 has the server open it afresh under its name, and the sessions
// started from then on write there.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "e2e/board_application.h"
#include "e2e/web_caller.h"
#include "e2e/web_server_process.h"

namespace {

constexpr int kStepMs = 30000;

namespace fs = std::filesystem;

// One caller who reaches the main menu and leaves by dropping the line.
void DropOneSession(WebServerProcess& server) {
  WebCaller caller(server.Port());
  ASSERT_TRUE(caller.WaitForText("board application", kStepMs)) << caller.Screen();
  caller.Drop();
  ASSERT_TRUE(server.WaitForSessions(0, 5000)) << "the session's process is still there";
}

bool WaitForFile(const fs::path& path, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The log is named relative to where the server was started, which is not
// the inbox it works in: the reopened file must land where the first one was.
TEST(LogReopen, SigusrOneReopensTheMovedLogAndTheNextSessionWritesThere) {
  ScratchDirectory dir;
  fs::create_directory(dir.path / "inbox");
  fs::create_directory(dir.path / "logs");
  WebServerProcess server({"--inbox", "inbox", "--log", "logs/sessions.log"}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  const fs::path log = dir.path / "logs" / "sessions.log";
  const fs::path rotated = dir.path / "logs" / "sessions.log.1";

  DropOneSession(server);
  fs::rename(log, rotated);
  server.Signal(SIGUSR1);
  ASSERT_TRUE(WaitForFile(log, 5000)) << server.Log();
  EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  DropOneSession(server);

  // One session's line in each file.
  for (const fs::path& file : {rotated, log}) {
    const std::string lines = ReadFile(file);
    EXPECT_TRUE(lines.ends_with(" end=carrier-lost file=-\n")) << file << ": " << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << file << ": " << lines;
  }
  EXPECT_FALSE(fs::exists(dir.path / "inbox" / "logs")) << "reopened relative to the inbox";

  // Still serving; the end signals still stop it as before.
  EXPECT_EQ(HttpGet(server.Port(), "/").status, 200);
  server.Signal(SIGHUP);
  EXPECT_EQ(server.WaitExit(5000), 0) << server.Log();
}

// Without --log the lines go to standard error: SIGUSR1 changes nothing,
// and a log that cannot be opened again keeps the old one.
TEST(LogReopen, SigusrOneWithoutAFileToReopenKeepsServing) {
  ScratchDirectory dir;
  {
    WebServerProcess server({}, dir.path.string());
    ASSERT_NE(server.Port(), 0) << server.Log();
    server.Signal(SIGUSR1);
    DropOneSession(server);
    EXPECT_TRUE(server.WaitForLog(" end=carrier-lost file=-\n", 5000)) << server.Log();
  }
  fs::create_directory(dir.path / "logs");
  WebServerProcess server({"--log", "logs/sessions.log"}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  fs::rename(dir.path / "logs", dir.path / "gone");
  server.Signal(SIGUSR1);
  EXPECT_TRUE(server.WaitForLog("SIGUSR1: ", 5000)) << server.Log();
  DropOneSession(server);
  EXPECT_NE(ReadFile(dir.path / "gone" / "sessions.log").find(" end=carrier-lost file=-\n"), std::string::npos);
}

}  // namespace
