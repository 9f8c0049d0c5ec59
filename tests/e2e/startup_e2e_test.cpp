// The place the applications go is checked before anything is drawn: a
// directory the program may enter but not write in ends it at start, for
// a terminal at hand, an inbox and a server alike. The tests run the
// program as the unprivileged user nobody, whom the directory's rights
// stop (they do not stop root).
#include <pwd.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/board_application.h"
#include "e2e/pty_session.h"

namespace {

namespace fs = std::filesystem;

struct StartCase {
  const char* name;
  std::vector<std::string> arguments;  // "DIR" stands for the directory
  bool named;                          // the directory is named, else the current one
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class UnwritableDirectory : public ::testing::TestWithParam<StartCase> {};

TEST_P(UnwritableDirectory, EndsTheProgramBeforeAnythingIsDrawn) {
  if (getpwnam("nobody") == nullptr) GTEST_SKIP() << "no user nobody";
  ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path.empty());
  const fs::path locked = scratch.path / "locked";
  fs::create_directory(locked);
  // Everyone may pass through and read; only the owner (root) may write.
  chmod(scratch.path.c_str(), 0755);
  chmod(locked.c_str(), 0755);

  PtyOptions options;
  options.workingDirectory = locked.string();
  options.program = "/usr/bin/setpriv";
  options.arguments = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", KVR_APP_PATH};
  for (const std::string& argument : GetParam().arguments) {
    options.arguments.push_back(argument == "DIR" ? locked.string() : argument);
  }
  PtySession session(options);
  const auto end = session.WaitExit(10000);
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 2);
  const std::string shown = GetParam().named ? locked.string() : ".";
  EXPECT_EQ(session.Output(), "kvr-app: cannot write in '" + shown + "': Permission denied\r\n");
  EXPECT_TRUE(FileNames(locked).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, UnwritableDirectory,
    ::testing::Values(StartCase{"OutputDirectory", {"--output-dir", "DIR"}, true},
                      StartCase{"Inbox", {"--inbox", "DIR"}, true},
                      StartCase{"ServeInbox", {"--serve", "127.0.0.1:0", "--inbox", "DIR"}, true},
                      StartCase{"ServeInTheCurrentDirectory", {"--serve", "127.0.0.1:0"}, false},
                      StartCase{"TheCurrentDirectory", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
