// The program serving many applicants into one inbox, as over ssh: two
// applicants at once who answer the same abbreviation both arrive, each in
// a private folder of their own whatever the umask, and each session
// leaves one line in the log that names the folder and no answer.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>

#include "e2e/board_application.h"
#include "e2e/pty_session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 30000;

bool FinishClosingScreens(PtySession& session) {
  if (!session.WaitForText("Press enter...", kWaitMs)) return false;
  session.Send(ptykeys::kEnter);
  if (!session.WaitFor([&] { return session.Text(20, 1, 14) == "Press enter..."; }, kWaitMs)) return false;
  session.Send(ptykeys::kEnter);
  const auto end = session.WaitExit(kWaitMs);
  return end.has_value() && end->exited && end->status == 0;
}

TEST(Inbox, TwoApplicantsWithOneAbbreviationBothArrivePrivately) {
  ScratchDirectory start;
  ASSERT_FALSE(start.path.empty());
  fs::create_directory(start.path / "inbox");
  PtyOptions options;
  options.workingDirectory = start.path.string();
  options.arguments = {"--inbox", "inbox", "--log", "sessions.log"};
  // The programs inherit the most open umask there is.
  const mode_t saved = umask(0);
  auto first = std::make_unique<PtySession>(options);
  auto second = std::make_unique<PtySession>(options);
  umask(saved);

  // The handles are answers on the form: they must reach the files only.
  ASSERT_TRUE(TypeBoardApplication(*first, "Quixotic Zebra", "OD")) << first->Screen();
  ASSERT_TRUE(TypeBoardApplication(*second, "Jubilant Yak", "OD")) << second->Screen();
  ASSERT_TRUE(FinishClosingScreens(*first)) << first->Screen();
  ASSERT_TRUE(FinishClosingScreens(*second)) << second->Screen();

  const std::vector<std::string> folders = FileNames(start.path / "inbox");
  ASSERT_EQ(folders.size(), 2u);
  std::set<std::string> handles;
  for (const std::string& folder : folders) {
    EXPECT_TRUE(std::regex_match(folder, std::regex(R"(\d{8}T\d{6}Z-\d{4})"))) << folder;
    const fs::path path = start.path / "inbox" / folder;
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_all) << folder;
    ASSERT_EQ(FileNames(path), std::vector<std::string>{"od-kvr.app"});
    EXPECT_EQ(fs::status(path / "od-kvr.app").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    const std::string text = ReadFile(path / "od-kvr.app");
    for (const char* handle : {"Quixotic Zebra", "Jubilant Yak"}) {
      if (text.find(std::string("      Your handle: ") + handle + "\r\n") != std::string::npos) handles.insert(handle);
    }
  }
  EXPECT_EQ(handles.size(), 2u);

  EXPECT_EQ(fs::status(start.path / "sessions.log").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  std::ifstream log(start.path / "sessions.log");
  std::set<std::string> logged;
  int lines = 0;
  for (std::string line; std::getline(log, line); ++lines) {
    std::smatch match;
    EXPECT_TRUE(std::regex_match(line, match,
                                 std::regex(R"re(\S+Z kvr-app\[\d+\] end=completed file="([^"/]+)/od-kvr\.app" ref=\1)re")))
        << line;
    if (!match.empty()) logged.insert(match[1].str());
    EXPECT_EQ(line.find("Zebra"), std::string::npos) << line;
    EXPECT_EQ(line.find("Yak"), std::string::npos) << line;
  }
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(logged, std::set<std::string>(folders.begin(), folders.end()));
}

}  // namespace
