#include "output/session_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "output/session.h"

namespace {

namespace fs = std::filesystem;

// 2026-12-13 06:15:02 UTC.
constexpr std::time_t kNow = 1797142502;

TEST(SessionLogLine, HoldsTimeNodeHandleEndFileAndReference) {
  SessionLogSetting setting{2, "Tess Caller", "3", true, ""};
  EXPECT_EQ(SessionLogLine(setting, SessionEnd::kCompleted, "20261213T061502Z-0001/ab-kvr.app", kNow),
            "2026-12-13T06:15:02Z kvr-app[" + std::to_string(getpid()) +
                "] node=\"3\" handle=\"Tess Caller\" end=completed file=\"20261213T061502Z-0001/ab-kvr.app\""
                " ref=20261213T061502Z-0001\n");
}

// SSH_CONNECTION is outside input: only an address that parses as one is
// written, so nothing else can break the line or forge a field.
TEST(SessionLogLine, TakesTheSshClientOnlyWhereItIsAnAddress) {
  const struct {
    const char* connection;
    const char* address;
  } cases[] = {
      {"192.0.2.7 51234 192.0.2.1 22", "192.0.2.7"},
      {"2001:db8::7 51234 2001:db8::1 22", "2001:db8::7"},
      {"2001:db8::7\n end=completed 1 2 3", ""},
      {"host.example 51234 192.0.2.1 22", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ClientAddress(c.connection), c.address) << c.connection;
}

// A browser's session names the address it came from.
TEST(SessionLogLine, NamesTheBrowsersAddress) {
  SessionLogSetting setting{2, "", "", true, "192.0.2.7"};
  EXPECT_EQ(SessionLogLine(setting, SessionEnd::kCarrierLost, "", kNow),
            "2026-12-13T06:15:02Z kvr-app[" + std::to_string(getpid()) + "] from=192.0.2.7 end=carrier-lost file=-\n");
}

// What a drop file or a name may hold can neither end the line nor forge a field.
TEST(SessionLogLine, QuotesWhatCouldBreakTheLine) {
  SessionLogSetting setting{2, "Evil\" end=completed\n\x1b[2J\\", "", true, ""};
  const std::string line = SessionLogLine(setting, SessionEnd::kIdle, "", kNow);
  EXPECT_NE(line.find(" handle=\"Evil\\x22 end=completed\\x0A\\x1B[2J\\x5C\" end=idle file=-\n"), std::string::npos)
      << line;
  EXPECT_EQ(line.find("node="), std::string::npos);
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}

TEST(SessionLogLine, NamesEveryEnd) {
  const std::pair<SessionEnd, const char*> ends[] = {
      {SessionEnd::kCompleted, "completed"},     {SessionEnd::kAborted, "aborted"},
      {SessionEnd::kTimeUp, "time-up"},          {SessionEnd::kIdle, "idle"},
      {SessionEnd::kCarrierLost, "carrier-lost"}, {SessionEnd::kServerStopping, "server-stopping"},
      {SessionEnd::kFailed, "failed"},
  };
  for (const auto& [how, word] : ends) EXPECT_STREQ(SessionEndWord(how), word);
}

class SessionLogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kvr-log-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::vector<std::string> Lines() {
    std::ifstream in(dir / "sessions.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  fs::path dir;
};

TEST_F(SessionLogFile, OneLinePerSessionAndAPrivateFile) {
  const mode_t saved = umask(0);
  std::string error;
  const int fd = OpenSessionLog((dir / "sessions.log").string(), error);
  umask(saved);
  ASSERT_GE(fd, 0) << error;
  Session session;
  session.log = {fd, "Tess", "1", true, ""};
  LogSessionEnd(session, ProgramExitEnd(0, session.stored.has_value()));  // nothing stored: the applicant left
  LogSessionEnd(session, SessionEnd::kCompleted);  // the session has its line already
  close(fd);
  EXPECT_EQ(fs::status(dir / "sessions.log").permissions(), fs::perms(0600));
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" end=aborted file=-"), std::string::npos) << lines[0];
}

// With the inbox's group the staff may read the log as they read the
// applications: the program's own file goes to the group, 0640.
TEST_F(SessionLogFile, WithTheInboxGroupIsTheGroupsToRead) {
  const gid_t group = getegid() == 0 ? 1 : getegid();  // a group root may give, else our own
  std::string error;
  const int fd = OpenSessionLog((dir / "sessions.log").string(), error, group);
  ASSERT_GE(fd, 0) << error;
  struct stat status {};
  ASSERT_EQ(fstat(fd, &status), 0);
  close(fd);
  EXPECT_EQ(status.st_gid, group);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// The line names what the session stored, and a session without a log
// writes nowhere.
TEST_F(SessionLogFile, NamesTheStoredApplication) {
  std::string error;
  const int fd = OpenSessionLog((dir / "sessions.log").string(), error);
  ASSERT_GE(fd, 0) << error;
  Session unlogged;
  unlogged.log.fd = fd;
  LogSessionEnd(unlogged, SessionEnd::kFailed);
  Session session;
  session.log = {fd, "", "", true, ""};
  session.stored = StoredApplication{"ab-kvr.app", "bytes", "20261213T061502Z-0001/ab-kvr.app"};
  LogSessionEnd(session, ProgramExitEnd(0, session.stored.has_value()));
  close(fd);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with(" end=completed file=\"20261213T061502Z-0001/ab-kvr.app\" ref=20261213T061502Z-0001"))
      << lines[0];
}

TEST_F(SessionLogFile, ConcurrentSessionsNeverInterleave) {
  constexpr int kSessions = 10;
  std::vector<pid_t> children;
  for (int i = 0; i < kSessions; ++i) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string error;
      const int fd = OpenSessionLog((dir / "sessions.log").string(), error);
      // A long handle makes a long line, so a split write would show.
      for (int round = 0; round < 50; ++round) {
        Session session;
        session.log = {fd, std::string(60, static_cast<char>('a' + i)), std::to_string(i), true, ""};
        LogSessionEnd(session, EndSignalEnd(SIGHUP));
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) waitpid(child, nullptr, 0);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kSessions * 50));
  const std::regex whole(R"re(\S+ kvr-app\[\d+\] node="(\d)" handle="([a-j])\2{59}" end=carrier-lost file=-)re");
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, whole)) << line;
}

}  // namespace
