/*
 * Drives the reviewer command end to end in a fresh temporary directory. Each password is fed
 * through a pipe that stands in for standard input. The accounts file is then read back with the
 * board's own reader to check what each add, re-add and remove left behind. The test also pins
 * where the accounts file lives: beside the inbox directory by default, or at an explicitly given
 * reviewers file.
 */
#include "reviewer_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "board/reviewer_accounts.h"

namespace {

namespace fs = std::filesystem;

// Runs the command with input as its standard input.
std::optional<int> RunWithInput(const ProgramOptions& options, const std::string& input) {
  // The whole input is written and the write end closed before the command runs, so the command
  // reads the input and then end of file instead of waiting on an open pipe.
  int pipeFds[2];
  EXPECT_EQ(pipe(pipeFds), 0);
  EXPECT_EQ(write(pipeFds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(pipeFds[1]);
  // Standard input is saved and restored around the call, so later runs and the test runner still
  // read the real descriptor.
  const int saved = dup(STDIN_FILENO);
  dup2(pipeFds[0], STDIN_FILENO);
  close(pipeFds[0]);
  const std::optional<int> status = RunReviewerCommand(options);
  dup2(saved, STDIN_FILENO);
  close(saved);
  return status;
}

TEST(ReviewerCommand, AddsChangesAndRemovesReviewersInTheFileBesideTheInbox) {
  std::string pattern = (fs::temp_directory_path() / "kvr-reviewer-command-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  ProgramOptions options;
  options.inboxDirectory = (dir / "inbox").string();
  const std::string file = (dir / "reviewers").string();
  EXPECT_EQ(ReviewerAccountsPath(options), file);
  // With neither an add nor a remove requested, the command returns an empty optional rather than
  // a status.
  EXPECT_FALSE(RunReviewerCommand(options));

  options.addReviewer = "ana";
  // This one-line password is refused with status 2 and no file is created; the empty input just
  // after is refused the same way.
  EXPECT_EQ(RunWithInput(options, "short\n"), 2);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(RunWithInput(options, ""), 2);
  EXPECT_EQ(RunWithInput(options, "the first password\nignored\n"), 0);
  // A created file is readable and writable by its owner only, mode 0600.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  options.addReviewer = "bo";
  // The trailing carriage return is dropped, as the later match of bo's password without it shows.
  EXPECT_EQ(RunWithInput(options, "bo's own password\r\n"), 0);
  options.addReviewer = "ana";
  // Input without a final newline is accepted, and adding an existing name replaces its password
  // rather than adding a second entry, so the file still holds two accounts.
  EXPECT_EQ(RunWithInput(options, "the second password"), 0);

  std::string error;
  auto accounts = ReadReviewerAccounts(file, error);
  ASSERT_TRUE(accounts) << error;
  ASSERT_EQ(accounts->size(), 2u);
  EXPECT_TRUE(ReviewerPasswordMatches(*accounts, "ana", "the second password"));
  EXPECT_FALSE(ReviewerPasswordMatches(*accounts, "ana", "the first password"));
  EXPECT_TRUE(ReviewerPasswordMatches(*accounts, "bo", "bo's own password"));

  options.addReviewer.clear();
  options.removeReviewer = "ana";
  EXPECT_EQ(RunWithInput(options, ""), 0);
  // Removing a name that is no longer present gives status 2.
  EXPECT_EQ(RunWithInput(options, ""), 2);
  accounts = ReadReviewerAccounts(file, error);
  ASSERT_TRUE(accounts);
  ASSERT_EQ(accounts->size(), 1u);
  EXPECT_EQ(accounts->front().name, "bo");

  // An explicit reviewers file overrides the path beside the inbox.
  options.reviewersFile = (dir / "elsewhere").string();
  EXPECT_EQ(ReviewerAccountsPath(options), options.reviewersFile);
  fs::remove_all(dir);
}

}  // namespace
