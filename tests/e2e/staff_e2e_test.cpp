// The group's side of the inbox through the built program: the host's
// on_application command told of an application a real session stores,
// and the staff's --list and --show on a known inbox.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "e2e/board_application.h"
#include "e2e/plain_run.h"
#include "e2e/pty_session.h"
#include "support/fixture_inbox.h"

namespace {

namespace fs = std::filesystem;

// Every wait in this file is bounded by these 30 s.
constexpr int kWaitMs = 30000;

// Gets past two closing screens, each ending in "Press enter...". The second is recognised at a
// fixed place on the screen rather than anywhere in it. Success needs the program to exit with
// status 0.
bool FinishClosingScreens(PtySession& session) {
  if (!session.WaitForText("Press enter...", kWaitMs)) return false;
  session.Send(ptykeys::kEnter);
  if (!session.WaitFor([&] { return session.Text(20, 1, 14) == "Press enter..."; }, kWaitMs)) return false;
  session.Send(ptykeys::kEnter);
  const auto end = session.WaitExit(kWaitMs);
  return end.has_value() && end->exited && end->status == 0;
}

// The file's text once it has lines lines; what it has after ten seconds.
std::string WaitForLines(const fs::path& path, int lines) {
  std::string text;
  // 500 tries 20 ms apart make the ten seconds.
  for (int i = 0; i < 500; ++i) {
    text = ReadFile(path);
    if (std::count(text.begin(), text.end(), '\n') >= lines) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return text;
}

// The configured command is sh -c with the calls file as $0 and the application folder as $1. Each
// run appends one line "folder|kind|handle|reference" and exits 3, so the test sees both what the
// call was given and its logged failure.
TEST(OnApplication, RunsOnceForAStoredApplicationWithItsFolderAndAFailureIsLogged) {
  ScratchDirectory start;
  ASSERT_FALSE(start.path.empty());
  fs::create_directory(start.path / "inbox");
  const fs::path calls = start.path / "calls.txt";
  // A command that notes what it was given, then fails.
  std::ofstream(start.path / "kvr.toml")
      << "inbox = \"inbox\"\nlog = \"sessions.log\"\n"
      << "on_application = [\"sh\", \"-c\", "
         "\"printf '%s|%s|%s|%s\\\\n' \\\"$1\\\" \\\"$KVR_KIND\\\" \\\"$KVR_HANDLE\\\" \\\"$KVR_REFERENCE\\\" "
         ">> \\\"$0\\\"; exit 3\", \""
      << calls.string() << "\"]\n";
  PtyOptions options;
  options.workingDirectory = start.path.string();
  options.arguments = {"--config", "kvr.toml"};
  PtySession session(options);
  ASSERT_TRUE(TypeBoardApplication(session, "Quiet Quokka", "qq")) << session.Screen();
  ASSERT_TRUE(FinishClosingScreens(session)) << session.Screen();

  // The single folder's name is the reference that the command and the log must show.
  const std::vector<std::string> folders = FileNames(start.path / "inbox");
  ASSERT_EQ(folders.size(), 1u);
  const std::string& reference = folders[0];
  EXPECT_EQ(WaitForLines(calls, 1),
            (start.path / "inbox" / reference).string() + "|board|Quiet Quokka|" + reference + "\n");
  // Two lines are waited for: the session's end and the command's failure with its exit status 3.
  const std::string log = WaitForLines(start.path / "sessions.log", 2);
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(Z kvr-app\[\d+\] end=completed file=)"))) << log;
  EXPECT_TRUE(std::regex_search(
      log, std::regex(R"((^|\n)\S+Z kvr-app\[\d+\] on_application ref=)" + reference + R"( failed: exit status 3\n)")))
      << log;
  // The handle must not reach the log.
  EXPECT_EQ(log.find("Quokka"), std::string::npos) << log;
  // A second call would add a line to calls.txt within this pause; the file must still hold just
  // the one.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(ReadFile(calls), (start.path / "inbox" / reference).string() + "|board|Quiet Quokka|" + reference + "\n")
      << "once";
}

TEST(StaffCommands, ListAndShowAKnownInboxInTheTerminalsCharacterSet) {
  ScratchDirectory start;
  ASSERT_FALSE(start.path.empty());
  const fs::path inbox = start.path / "inbox";
  fs::create_directory(inbox);
  MakeFixtureInbox(inbox);
  std::ofstream(start.path / "kvr.toml") << "inbox = \"" << inbox.string() << "\"\nserve = \"8080\"\n";

  // The configured inbox, in UTF-8.
  const PlainRun list = RunPlain({"--config", (start.path / "kvr.toml").string(), "--list"}, false,
                                 {"LANG=C.UTF-8", "LC_ALL", "TZ=UTC"});
  // The header and a row of padded columns, with the handle's non-ASCII letters kept in UTF-8.
  EXPECT_EQ(list.status, 0) << list.errors;
  EXPECT_TRUE(list.output.starts_with("TIME              REFERENCE              KIND             HANDLE     ABBR"))
      << list.output;
  EXPECT_NE(list.output.find("19970309T140559Z-0001  artist ansi,vga  Ñandú      NA    nandu@example.org, "
                             "nandu@board.example  3        accepted\n"),
            std::string::npos)
      << list.output;
  // An entry that is not an application gets a note in the listing instead of ending it.
  EXPECT_NE(list.output.find("19970310T000000Z-0001: not an application file\n"), std::string::npos);

  // One application, where the locale is plain ASCII; a new one is seen now.
  const PlainRun show = RunPlain({"--inbox", inbox.string(), "--show", "19970309T140559Z-0002"}, false,
                                 {"LANG=C", "LC_ALL", "TZ=UTC"});
  EXPECT_EQ(show.status, 0) << show.errors;
  EXPECT_TRUE(show.output.starts_with("Reference   19970309T140559Z-0002\n")) << show.output;
  // Under LANG=C the box is drawn from ASCII characters.
  EXPECT_NE(show.output.find(" +----.-"), std::string::npos) << "the box in ASCII";
  EXPECT_NE(show.output.find("      Your handle: Sysop Sam\n"), std::string::npos) << show.output;
  // --list also takes the inbox directory directly; after the --show above, this application's row
  // reads seen.
  const PlainRun relist = RunPlain({"--list", inbox.string()}, false, {"LANG=C.UTF-8", "LC_ALL", "TZ=UTC"});
  EXPECT_NE(relist.output.find("sam@bbs.example                         0        seen\n"), std::string::npos)
      << relist.output;
  // The artist's own letters in code page 437 where that is asked for.
  const PlainRun cp437 = RunPlain({"--inbox", inbox.string(), "--show", "19970309T140559Z-0001", "--charset", "cp437"});
  // The literal is split after \xa5 because a hex escape takes every hex digit after it, and the
  // "a" would join it.
  EXPECT_NE(cp437.output.find("Handle      \xa5" "and\xa3\n"), std::string::npos) << cp437.output;

  // Only a reference names an application.
  for (const char* reference : {"../inbox/19970309T140559Z-0001", "19970309T140559Z-0009"}) {
    const PlainRun refused = RunPlain({"--inbox", inbox.string(), "--show", reference});
    EXPECT_EQ(refused.status, 1) << reference;
    EXPECT_EQ(refused.output, "") << reference;
    EXPECT_TRUE(refused.errors.starts_with("kvr-app: ")) << refused.errors;
  }
  // A missing inbox ends with status 1 and the system's error text.
  const PlainRun missing = RunPlain({"--list", (start.path / "none").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.errors.find("No such file or directory"), std::string::npos) << missing.errors;
}

}  // namespace
