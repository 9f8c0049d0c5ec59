/*
 * Tests the hook that starts a configured command after an application file is written, and the
 * environment that command receives. Each fixture makes a temporary directory whose inbox holds
 * one reference folder. It makes the inbox the working directory, so the relative file path given
 * to RunApplicationHook resolves there. It also opens an append-only session log, whose descriptor
 * the hook takes for its failure lines. The hook returns before its command ends, so the tests
 * watch files the command or the hook writes, polling until a line appears.
 */
#include "output/application_hook.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "output/application_text.h"
#include "support/fixture_inbox.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// A file that does not exist yet reads as an empty string, which lets the pollers below treat
// "absent" and "not written yet" the same way.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The command works on its own: the test waits for what it leaves.
std::string WaitForFile(const fs::path& path, std::string_view ending) {
  // Polls up to 500 times at 20 ms, about ten seconds in all. A last read is returned even on
  // timeout, so a failing expectation shows what was there.
  for (int i = 0; i < 500; ++i) {
    const std::string text = ReadFile(path);
    if (!text.empty() && text.ends_with(ending)) return text;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return ReadFile(path);
}

// Each test runs in an inbox of its own, as the program does.
class ApplicationHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, hence the mutable buffer.
    std::string pattern = (fs::temp_directory_path() / "kvr-hook-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    // Saved so TearDown can leave the directory before removing it.
    home = fs::current_path();
    fs::create_directory(dir / "inbox");
    fs::create_directory(dir / "inbox" / kReference);
    // The hook is given the file as "<reference>/na-kvr.app", relative to here. The tests expect
    // the absolute folder path back.
    fs::current_path(dir / "inbox");
    // O_APPEND keeps every line at the end of the log; O_CLOEXEC closes this descriptor across
    // exec in processes this test starts.
    logFd = open((dir / "sessions.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(logFd, 0);
  }
  void TearDown() override {
    close(logFd);
    fs::current_path(home);
    fs::remove_all(dir);
  }
  static constexpr const char* kReference = "20261213T061502Z-0001";
  fs::path dir, home;
  int logFd = -1;
  // Built from the artist fixture form. Kind and handle in the command's environment come from
  // these bytes, not from the process environment.
  const std::string bytes = ApplicationFileText(FixtureArtistForm(), "na", GroupDetails{}, system_clock::now());
};

TEST_F(ApplicationHookTest, RunsTheCommandOnceWithTheFolderAndTheApplicationInItsEnvironment) {
  // The expected line below carries the handle from the bytes, not this forged value.
  setenv("KVR_HANDLE", "forged", 1);  // the program's own environment never speaks for the applicant
  const fs::path calls = dir / "calls.txt";
  // $0 is the calls path and the hook appends the folder as $1, so "$#" prints 1. The script
  // sleeps a second before writing its one line.
  const std::vector<std::string> command = {
      "sh", "-c", "sleep 1; printf '%s|%s|%s|%s|%s|%s\\n' \"$#\" \"$0\" \"$1\" \"$KVR_KIND\" \"$KVR_HANDLE\" "
                  "\"$KVR_REFERENCE\" >> \"$0\"",
      calls.string()};
  const auto start = steady_clock::now();
  RunApplicationHook(command, std::string(kReference) + "/na-kvr.app", bytes, logFd);
  // The applicant's session goes on at once.
  EXPECT_LT(steady_clock::now() - start, milliseconds(500));
  // Removed so later tests in this process do not inherit the forged value.
  unsetenv("KVR_HANDLE");
  const std::string folder = (dir / "inbox" / kReference).string();
  const std::string once = "1|" + calls.string() + "|" + folder + "|artist|Ñandú|" + kReference + "\n";
  EXPECT_EQ(WaitForFile(calls, "\n"), once);
  // The extra wait, followed by an unchanged file, shows the command ran once and was not
  // repeated.
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(ReadFile(calls), once);
  EXPECT_EQ(ReadFile(dir / "sessions.log"), "") << "a command that succeeds leaves no line";
}

TEST_F(ApplicationHookTest, ACommandThatFailsOrCannotStartLeavesOneLineInTheLog) {
  struct Case {
    std::vector<std::string> command;
    std::string said;
  };
  const Case cases[] = {
      {{"sh", "-c", "exit 3"}, "failed: exit status 3"},
      {{"sh", "-c", "kill -TERM $$"}, "failed: killed by signal 15"},
      {{"/nonexistent/kvr-notify"}, "failed: could not start: No such file or directory"},
  };
  for (const Case& c : cases) {
    // Truncating first leaves only this case's line for the checks below.
    ftruncate(logFd, 0);
    RunApplicationHook(c.command, std::string(kReference) + "/na-kvr.app", bytes, logFd);
    const std::string line = WaitForFile(dir / "sessions.log", "\n");
    // The process id in the line is this test process's own id. The signal case comes from the
    // shell killing itself; the start failure carries the system's message for a missing program.
    EXPECT_NE(line.find(" kvr-app[" + std::to_string(getpid()) + "] on_application ref=" + kReference + " " + c.said +
                        "\n"),
              std::string::npos)
        << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_EQ(line.find("Ñandú"), std::string::npos) << "no answer of the applicant's: " << line;
  }
}

// The optional last argument is the time limit. The backgrounded subshell would write the file
// after 2 s; the shell itself would sleep 30 s.
TEST_F(ApplicationHookTest, ACommandPastItsTimeIsKilledWithAllItStartedAndLogged) {
  const fs::path late = dir / "late.txt";
  const auto start = steady_clock::now();
  RunApplicationHook({"sh", "-c", "(sleep 2; echo child > \"$0\") & sleep 30; echo parent > \"$0\"", late.string()},
                     std::string(kReference) + "/na-kvr.app", bytes, logFd, seconds{1});
  const std::string line = WaitForFile(dir / "sessions.log", "\n");
  EXPECT_NE(line.find(" on_application ref=" + std::string(kReference) + " failed: killed after 1 s\n"),
            std::string::npos)
      << line;
  // Measured after the log line appeared, so the kill came near the one-second limit rather than
  // after 30 s.
  EXPECT_LT(steady_clock::now() - start, seconds{3});
  // 2.5 s covers the subshell's 2 s sleep. An absent file shows the kill reached the processes the
  // command started, not only the shell.
  std::this_thread::sleep_for(milliseconds(2500));
  EXPECT_FALSE(fs::exists(late)) << ReadFile(late);
}

TEST(ApplicationHookEnvironment, GivesOnlyPrintableTextAndDropsTheProgramsOwnKvrVariables) {
  // Writable arrays, since the environment is taken as an array of char pointers ended by nullptr.
  char path[] = "PATH=/usr/bin";
  char forged[] = "KVR_KIND=board";
  char* environment[] = {path, forged, nullptr};
  ApplicationSummary summary;
  summary.kind = ApplicationKind::kArtist;
  for (const auto& [handle, shown] : std::vector<std::pair<std::string, bool>>{
           {"Ñandú ☺", true}, {"", false}, {"a\nKVR_KIND=board", false}, {"esc\x1b[2J", false},
           {"c1\xc2\x9b", false}, {"bad\xff", false}, {std::string(257, 'a'), false}}) {
    summary.handle = handle;
    const std::vector<std::string> variables = ApplicationHookEnvironment(environment, "20261213T061502Z-0001", summary);
    // Entries that are not KVR_ variables keep their order. The inherited KVR_KIND is dropped and
    // replaced by the summary's kind, then the reference is added. KVR_HANDLE is added only for a
    // handle that is non-empty, valid UTF-8, free of newline, ESC and C1 controls, and shorter
    // than 257 bytes.
    std::vector<std::string> expected = {"PATH=/usr/bin", "KVR_KIND=artist", "KVR_REFERENCE=20261213T061502Z-0001"};
    if (shown) expected.push_back("KVR_HANDLE=" + handle);
    EXPECT_EQ(variables, expected) << handle;
  }
}

}  // namespace
