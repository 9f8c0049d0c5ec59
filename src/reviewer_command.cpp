/*
 * Runs the reviewer account commands from the host's shell. RunReviewerCommand picks add or remove
 * from the options. Both read the whole accounts list, change it in memory and write it back
 * through WriteReviewerAccounts. Adding reads the password from standard input with echo off,
 * checks it with PasswordFault, asks a second time only on a terminal, and stores
 * HashReviewerPassword's result under the name. Every failure prints one line on standard error
 * and gives status 2, and a failure before the write leaves the file as it was.
 */
#include "reviewer_command.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "board/reviewer_accounts.h"
#include "board/review_memory.h"

namespace {

// One line of standard input, without its line end; from a terminal
// without echo. Nothing at the input's end.
std::optional<std::string> ReadSecretLine(const std::string& prompt) {
  // Only a terminal gets the prompt and has its echo turned off; piped input is read with no
  // prompt, so a script can feed the password.
  const bool terminal = isatty(STDIN_FILENO) != 0;
  termios saved{};
  if (terminal) {
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    // ECHONL still echoes the newline the user types, so the next prompt or message starts on a
    // fresh line even though the characters stay hidden.
    quiet.c_lflag |= ECHONL;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::string line;
  bool ended = false;
  char c;
  while (true) {
    // One byte per read, so nothing past this line is taken from standard input and a second line
    // is left for the confirmation.
    const ssize_t got = read(STDIN_FILENO, &c, 1);
    // At end of input or on a read error, an empty line means no password at all, while a partial
    // line is still returned.
    if (got <= 0) {
      ended = line.empty();
      break;
    }
    if (c == '\n') break;
    // Keeps at most kMaxPassword + 1 bytes, so an overlong input stays longer than kMaxPassword
    // instead of being cut to exactly that length.
    if (line.size() <= kMaxPassword) line += c;
  }
  // Echo comes back before any return, including the no-input one.
  if (terminal) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  // A CRLF line end leaves a trailing '\r', which is dropped here.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (ended) return std::nullopt;
  return line;
}

int Fail(const std::string& text) {
  std::fprintf(stderr, "kvr-app: %s\n", text.c_str());
  return 2;
}

int AddReviewer(const std::string& path, const std::string& name) {
  std::string error;
  auto accounts = ReadReviewerAccounts(path, error);
  if (!accounts) return Fail(error);
  const std::optional<std::string> password = ReadSecretLine("Password for " + name + ": ");
  if (!password) return Fail("no password was given");
  if (const std::string fault = PasswordFault(*password); !fault.empty()) return Fail(fault);
  if (isatty(STDIN_FILENO)) {
    const std::optional<std::string> again = ReadSecretLine("The same again: ");
    if (!again || !SameToken(*again, *password)) return Fail("the two passwords differ; nothing was changed");
  }
  const std::string hash = HashReviewerPassword(*password);
  if (hash.empty()) return Fail("the password could not be hashed (out of memory)");
  // Names match exactly. An existing reviewer keeps its place and gets the new hash; a new one
  // goes at the end of the list.
  const auto found = std::find_if(accounts->begin(), accounts->end(), [&](const ReviewerAccount& a) { return a.name == name; });
  const bool replaced = found != accounts->end();
  if (replaced) {
    found->hash = hash;
  } else {
    accounts->push_back({name, hash});
  }
  if (const std::string fault = WriteReviewerAccounts(path, *accounts); !fault.empty()) return Fail(fault);
  std::fprintf(stderr, "kvr-app: %s reviewer '%s' in %s\n", replaced ? "new password for" : "added", name.c_str(),
               path.c_str());
  return 0;
}

int RemoveReviewer(const std::string& path, const std::string& name) {
  std::string error;
  auto accounts = ReadReviewerAccounts(path, error);
  if (!accounts) return Fail(error);
  // Every entry with the name goes, duplicates included. When none is found the file is not
  // rewritten.
  const size_t removed = std::erase_if(*accounts, [&](const ReviewerAccount& a) { return a.name == name; });
  if (removed == 0) return Fail("no reviewer '" + name + "' in " + path);
  if (const std::string fault = WriteReviewerAccounts(path, *accounts); !fault.empty()) return Fail(fault);
  std::fprintf(stderr, "kvr-app: removed reviewer '%s' from %s\n", name.c_str(), path.c_str());
  return 0;
}

}  // namespace

std::string ReviewerAccountsPath(const ProgramOptions& options) {
  if (!options.reviewersFile.empty()) return options.reviewersFile;
  // Without --reviewers, the file sits beside the inbox, or beside the output directory when no
  // inbox is named.
  return DefaultReviewerAccountsPath(options.inboxDirectory.empty() ? options.outputDirectory : options.inboxDirectory);
}

std::optional<int> RunReviewerCommand(const ProgramOptions& options) {
  // Add is tested first, so when both are given only the add runs.
  if (!options.addReviewer.empty()) return AddReviewer(ReviewerAccountsPath(options), options.addReviewer);
  if (!options.removeReviewer.empty()) return RemoveReviewer(ReviewerAccountsPath(options), options.removeReviewer);
  return std::nullopt;
}
