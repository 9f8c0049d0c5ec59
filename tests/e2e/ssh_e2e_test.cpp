// The program served over ssh as the hosting guide sets it up: Debian's sshd,
// run by the test on a loopback port with the guide's sshd snippet as its
// drop-in, forcing every login of the account into the program with an
// inbox; the system's ssh client calls it through a pseudo-terminal.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <future>
#include <regex>

#include "e2e/board_application.h"
#include "e2e/pty_session.h"
#include "e2e/ssh_host.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLongWaitMs = 30000;

// The sshd snippet's account, program and files, made the test's own.
struct InboxHost {
  ScratchDirectory inbox;
  ScratchDirectory logs;
  std::unique_ptr<SshHost> host;

  InboxHost() {
    SshHostOptions options;
    options.replacements = {
        {"Match User kvr", "Match User " + CurrentUserName()},
        {"/usr/bin/kvr-app", KVR_APP_PATH},
        {"/srv/kvr/inbox", inbox.path.string()},
        {"/srv/kvr/log", (logs.path / "sessions.log").string()},
        // A silent link is found within three seconds instead of minutes.
        {"ClientAliveInterval 60", "ClientAliveInterval 1"},
        {"ClientAliveCountMax 3", "ClientAliveCountMax 2"},
    };
    host = std::make_unique<SshHost>(options);
  }
  std::string SessionLog() const { return ReadFile(logs.path / "sessions.log"); }
};

// The folders in the inbox and what each holds.
std::vector<std::pair<std::string, std::vector<std::string>>> InboxListing(const fs::path& inbox) {
  std::vector<std::pair<std::string, std::vector<std::string>>> listing;
  for (const std::string& name : FileNames(inbox)) {
    listing.push_back({name, fs::is_directory(inbox / name) ? FileNames(inbox / name) : std::vector<std::string>{}});
  }
  return listing;
}

mode_t Mode(const fs::path& path) {
  struct stat status{};
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Logs in, completes a board application and reads the closing screens,
// keeping the reference the second page shows.
bool ApplyOverSsh(PtySession& caller, std::string_view handle, std::string_view abbreviation, std::string& reference,
                  std::string& trouble) {
  if (!TypeBoardApplication(caller, handle, abbreviation, kLongWaitMs) ||
      !caller.WaitForText("Press enter...", kLongWaitMs)) {
    trouble = "the form did not complete:\n" + caller.Screen();
    return false;
  }
  caller.Settle();
  caller.Send(ptykeys::kEnter);
  if (!caller.WaitForText("apply@kolvar.example", kLongWaitMs)) {
    trouble = "no second closing page:\n" + caller.Screen();
    return false;
  }
  const std::string lead = " Your application arrived. Its reference is ";
  if (!caller.WaitFor([&] { return caller.Text(20, 1, 14) == "Press enter..."; }, kLongWaitMs) ||
      caller.Text(17, 1, static_cast<int>(lead.size())) != lead) {
    trouble = "no reference on the second closing page:\n" + caller.Screen();
    return false;
  }
  reference = caller.Text(17, static_cast<int>(lead.size()) + 1, static_cast<int>(lead.size()) + 21);
  caller.Settle();
  caller.Send(ptykeys::kEnter);
  const auto end = caller.WaitExit(kLongWaitMs);
  if (!end || !end->exited || end->status != 0) {
    trouble = "ssh did not end with status 0:\n" + caller.Screen();
    return false;
  }
  return true;
}

TEST(SshHost, TwoApplicantsWithOneAbbreviationBothArriveInPrivateFolders) {
  InboxHost node;
  ASSERT_EQ(node.host->Fault(), "");
  // One caller's terminal shows UTF-8, the other's code page 437: the
  // locale each client sends picks the character set.
  PtyOptions utf8 = node.host->Client(true);
  utf8.environment = {"LANG=C.UTF-8"};
  PtyOptions cp437 = node.host->Client(true);
  cp437.environment = {"LC_ALL=C.CP437"};
  cp437.cp437Output = true;
  PtySession first(utf8);
  PtySession second(cp437);
  std::string firstTrouble, secondTrouble, firstReference, secondReference;
  auto firstDone = std::async(std::launch::async,
                              [&] { return ApplyOverSsh(first, "Ada Utf", "XX", firstReference, firstTrouble); });
  auto secondDone = std::async(std::launch::async,
                               [&] { return ApplyOverSsh(second, "Bea Cp", "XX", secondReference, secondTrouble); });
  ASSERT_TRUE(firstDone.get()) << firstTrouble << node.host->Log();
  ASSERT_TRUE(secondDone.get()) << secondTrouble << node.host->Log();
  // The main picture's upper half blocks: UTF-8 for one, a byte for the other.
  EXPECT_NE(first.Output().find("\xe2\x96\x80"), std::string::npos) << "no UTF-8 for the UTF-8 caller";
  EXPECT_NE(second.Output().find('\xdf'), std::string::npos) << "no code page 437 for the other";
  EXPECT_EQ(second.Output().find("\xe2\x96\x80"), std::string::npos) << "UTF-8 for the code page 437 caller";

  const auto listing = InboxListing(node.inbox.path);
  ASSERT_EQ(listing.size(), 2u);
  std::string handles;
  for (const auto& [folder, files] : listing) {
    EXPECT_TRUE(std::regex_match(folder, std::regex("[0-9]{8}T[0-9]{6}Z-[0-9]{4}"))) << folder;
    ASSERT_EQ(files, std::vector<std::string>{"xx-kvr.app"}) << folder;
    EXPECT_EQ(Mode(node.inbox.path / folder), 0700u) << folder;
    EXPECT_EQ(Mode(node.inbox.path / folder / "xx-kvr.app"), 0600u) << folder;
    const std::string text = ReadFile(node.inbox.path / folder / "xx-kvr.app");
    const std::smatch found = [&] {
      std::smatch match;
      std::regex_search(text, match, std::regex("Your handle: ([A-Za-z ]+)\r\n"));
      return match;
    }();
    ASSERT_FALSE(found.empty()) << text;
    handles += found[1].str() + ";";
    // The session log names the ssh client, the file and the reference the
    // applicant was shown, and nothing the applicant typed.
    EXPECT_NE(node.SessionLog().find(" from=127.0.0.1 end=completed file=\"" + folder + "/xx-kvr.app\" ref=" +
                                     folder + "\n"),
              std::string::npos)
        << node.SessionLog();
    EXPECT_TRUE(folder == firstReference || folder == secondReference) << folder;
  }
  EXPECT_NE(firstReference, secondReference);
  EXPECT_TRUE(handles == "Ada Utf;Bea Cp;" || handles == "Bea Cp;Ada Utf;") << handles;
  EXPECT_EQ(node.SessionLog().find("Ada Utf"), std::string::npos) << node.SessionLog();
  EXPECT_EQ(node.SessionLog().find("Bea Cp"), std::string::npos) << node.SessionLog();
}

TEST(SshHost, ACallerWithoutATerminalIsRefusedBeforeAnythingIsDrawn) {
  InboxHost node;
  ASSERT_EQ(node.host->Fault(), "");
  PtySession caller(node.host->Client(false));
  const auto end = caller.WaitExit(kLongWaitMs);
  ASSERT_TRUE(end.has_value()) << caller.Screen();
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 2) << caller.Screen();
  EXPECT_NE(caller.Screen().find("terminal"), std::string::npos) << caller.Screen();
  EXPECT_EQ(caller.Output().find("\x1b["), std::string::npos) << "nothing drawn";
  EXPECT_TRUE(FileNames(node.inbox.path).empty());
}

TEST(SshHost, ACallerWhoseLinkGoesSilentIsDroppedAndNothingHalfFilledIsKept) {
  InboxHost node;
  ASSERT_EQ(node.host->Fault(), "");
  PtySession caller(node.host->Client(true));
  ASSERT_TRUE(caller.WaitForText("board application", kLongWaitMs)) << caller.Screen() << node.host->Log();
  caller.Settle();
  caller.Send(ptykeys::kDown);
  caller.Send(ptykeys::kEnter);
  ASSERT_TRUE(caller.WaitForText("SysOp General Info", kLongWaitMs)) << caller.Screen();
  caller.Send("Half Done");
  caller.Settle();
  // A client that stops answering, as behind a dead link: sshd's alive
  // checks go unanswered and it ends the connection, and with it the
  // program's terminal.
  caller.Signal(SIGSTOP);
  const std::string inboxArgument = node.inbox.path.string();
  bool ended = false;
  for (int waited = 0; waited < kLongWaitMs && !ended; waited += 100) {
    ended = !ProcessWithArgumentRuns(inboxArgument);
    if (!ended) usleep(100 * 1000);
  }
  caller.Signal(SIGCONT);
  EXPECT_TRUE(ended) << "the program still runs:\n" << node.host->Log();
  EXPECT_NE(node.host->Log().find("Timeout, client not responding"), std::string::npos) << node.host->Log();
  EXPECT_TRUE(FileNames(node.inbox.path).empty()) << "nothing kept, no temporary file";
  EXPECT_NE(node.SessionLog().find(" end=carrier-lost file=-"), std::string::npos) << node.SessionLog();
}

}  // namespace
