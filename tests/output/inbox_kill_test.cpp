// A writer killed at any moment of its write (a session's process killed
// outright) leaves no visible partial folder: every folder in the listing
// holds the whole file, and what a kill left is hidden and swept later.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "output/inbox.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

const std::string kBytes = std::string(64 * 1024, 'x') + "\r\n";

struct ScratchInbox {
  fs::path path;
  ScratchInbox() {
    std::string pattern = (fs::temp_directory_path() / "kvr-inbox-kill-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~ScratchInbox() { fs::remove_all(path); }
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A writer in a process of its own; returns its process id.
pid_t StartWriter(const fs::path& inbox) {
  const pid_t child = fork();
  if (child == 0) {
    WriteIntoInbox(InboxSetting{inbox.string(), std::nullopt}, "ab-kvr.app", kBytes, system_clock::now(), ::write);
    _exit(0);
  }
  return child;
}

TEST(InboxKill, AKillAtAnyStepLeavesNoVisiblePartialFolder) {
  ScratchInbox inbox;
  ASSERT_FALSE(inbox.path.empty());
  // How long a whole write takes here, fork and all.
  const auto start = steady_clock::now();
  const pid_t timed = StartWriter(inbox.path);
  ASSERT_GT(timed, 0);
  waitpid(timed, nullptr, 0);
  const auto whole = duration_cast<microseconds>(steady_clock::now() - start);
  int placed = 0, hidden = 0;
  // The kills land from before the first step to after the last.
  constexpr int kKills = 200;
  for (int i = 0; i < kKills; ++i) {
    const pid_t child = StartWriter(inbox.path);
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(whole * 6 / 5 * i / kKills);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  for (const auto& entry : fs::directory_iterator(inbox.path)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(kInboxHiddenPrefix)) {
      ++hidden;
      continue;
    }
    ++placed;
    ASSERT_TRUE(entry.is_directory()) << name;
    EXPECT_EQ(std::distance(fs::directory_iterator(entry.path()), fs::directory_iterator()), 1) << name;
    EXPECT_EQ(ReadAll(entry.path() / "ab-kvr.app"), kBytes) << name;
  }
  EXPECT_GT(placed, 0) << "no write ever finished: the kills came too early to show anything";
  RecordProperty("hidden", hidden);
}

TEST(InboxKill, OldHiddenLeftoversAreSweptAndEverythingElseStays) {
  ScratchInbox inbox;
  ASSERT_FALSE(inbox.path.empty());
  const auto now = system_clock::now();
  for (const char* name : {".tmp-old", ".tmp-young", "20261213T061502Z-0001", ".profile-old"}) {
    fs::create_directory(inbox.path / name);
    std::ofstream(inbox.path / name / "ab-kvr.app") << "bytes";
  }
  const auto twoHoursAgo = fs::file_time_type::clock::now() - hours(2);
  for (const char* name : {".tmp-old", "20261213T061502Z-0001", ".profile-old"}) {
    fs::last_write_time(inbox.path / name, twoHoursAgo);
  }
  SweepInboxLeftovers(inbox.path.string(), now);
  EXPECT_FALSE(fs::exists(inbox.path / ".tmp-old"));
  for (const char* name : {".tmp-young", "20261213T061502Z-0001", ".profile-old"}) {
    EXPECT_TRUE(fs::exists(inbox.path / name / "ab-kvr.app")) << name;
  }
}

}  // namespace
