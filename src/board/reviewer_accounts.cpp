/*
 * Keeps the reviewers' names and password hashes in a private file and checks logins against them.
 * ReadReviewerAccounts refuses the whole file on any bad line. WriteReviewerAccounts rebuilds the
 * file from a vector through a temporary file and a rename. HashReviewerPassword makes the strings
 * that ReviewerPasswordMatches later verifies, and ValidReviewerName and PasswordFault judge new
 * input before it is hashed or written.
 */
#include "board/reviewer_accounts.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "output/file_failure.h"

namespace {

// The file is small: a line a reviewer. Anything much larger is not ours.
constexpr size_t kMaxAccountsFile = 1024 * 1024;

// Gives the directory that holds the temporary file and that is synced after the rename:
// "/srv/board/reviewers" gives "/srv/board", "/reviewers" gives "/", and a bare "reviewers" gives
// ".".
std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A hash made once, for an unknown name to be checked against.
const std::string& StandInHash() {
  // A function-local static, so the slow Argon2id hash runs once, on the first login with an
  // unknown name, and later calls reuse it.
  static const std::string hash = HashReviewerPassword("no account has this password");
  return hash;
}

}  // namespace

bool ValidReviewerName(std::string_view name) {
  if (name.empty() || name.size() > kMaxReviewerName) return false;
  // isalnum also lets an upper-case first letter through, but the all_of check below rejects it,
  // so a valid name starts with a-z or 0-9.
  if (!std::isalnum(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
  });
}

std::string PasswordFault(std::string_view password) {
  if (password.size() < kMinPassword) return "the password needs at least " + std::to_string(kMinPassword) + " characters";
  if (password.size() > kMaxPassword) return "the password may have at most " + std::to_string(kMaxPassword) + " bytes";
  if (std::any_of(password.begin(), password.end(), [](char c) { return c == '\n' || c == '\r' || c == '\0'; })) {
    return "the password may not hold a line end or a NUL";
  }
  return std::string();
}

std::optional<std::vector<ReviewerAccount>> ReadReviewerAccounts(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  // A missing file means a first run with no reviewers, not a fault. Any other open failure is
  // reported, including a symlink that O_NOFOLLOW refuses.
  if (fd < 0 && errno == ENOENT) return std::vector<ReviewerAccount>{};
  if (fd < 0) {
    error = path + ": cannot be read: " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat status{};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > static_cast<off_t>(kMaxAccountsFile)) {
    close(fd);
    error = path + ": not a reviewers' file";
    return std::nullopt;
  }
  if ((status.st_mode & 077) != 0) {
    close(fd);
    error = path + ": other users may read or change it; make it private (chmod 600)";
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  ssize_t count;
  // The size test runs after each read, so a file that grew after fstat stops being taken in at
  // most one buffer past kMaxAccountsFile.
  while ((count = read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kMaxAccountsFile) {
    text.append(buffer, static_cast<size_t>(count));
  }
  close(fd);
  std::vector<ReviewerAccount> accounts;
  size_t lineNumber = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    ++lineNumber;
    if (line.empty()) continue;
    const size_t colon = line.find(':');
    const std::string_view name = line.substr(0, colon);
    // A line with no colon gets an empty hash, which fails the "$argon2id$" test. The length test
    // keeps a hash small enough to fit crypto_pwhash_STRBYTES with its terminating NUL.
    const std::string_view hash = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    if (!ValidReviewerName(name) || !hash.starts_with("$argon2id$") || hash.size() >= crypto_pwhash_STRBYTES) {
      error = path + ":" + std::to_string(lineNumber) + ": not a reviewer's line";
      return std::nullopt;
    }
    accounts.push_back({std::string(name), std::string(hash)});
  }
  return accounts;
}

std::string WriteReviewerAccounts(const std::string& path, const std::vector<ReviewerAccount>& accounts) {
  std::string text;
  for (const ReviewerAccount& account : accounts) text += account.name + ":" + account.hash + "\n";
  const std::string directory = ParentOf(path);
  const std::string temporary = path + ".new";
  unlink(temporary.c_str());  // one a killed run left behind
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return temporary + ": cannot be made: " + std::strerror(errno);
  struct stat owner{};
  // Sets the mode by descriptor so the file is exactly 0600, whatever open's mode lost to the
  // umask.
  bool good = fchmod(fd, 0600) == 0;
  if (good && geteuid() == 0 && stat(directory.c_str(), &owner) == 0) good = fchown(fd, owner.st_uid, owner.st_gid) == 0;
  good = good && WriteWhole(fd, text, ::write) == 0 && fsync(fd) == 0;
  const int writeError = errno;
  if (close(fd) != 0) good = false;
  // The data is synced before the rename, so the path names either the old file or the complete
  // new one. On any failure the temporary file is removed and the old file stays.
  if (!good || rename(temporary.c_str(), path.c_str()) != 0) {
    const int fault = good ? errno : writeError;
    unlink(temporary.c_str());
    return path + ": cannot be written: " + std::strerror(fault);
  }
  if (const int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return std::string();
}

std::string HashReviewerPassword(std::string_view password) {
  if (sodium_init() < 0) return std::string();
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return std::string();
  }
  return hash;
}

bool ReviewerPasswordMatches(const std::vector<ReviewerAccount>& accounts, std::string_view name,
                             std::string_view password) {
  if (sodium_init() < 0 || password.size() > kMaxPassword) return false;
  const auto found = std::find_if(accounts.begin(), accounts.end(), [&](const ReviewerAccount& a) { return a.name == name; });
  const std::string& hash = found != accounts.end() ? found->hash : StandInHash();
  // The verify always runs, against the fixed hash when the name is unknown, and the found test
  // discards that result. Either path costs one Argon2id verify.
  const bool matches = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
  return matches && found != accounts.end();
}

std::string DefaultReviewerAccountsPath(const std::string& inbox) {
  std::string directory = inbox.empty() ? std::string(".") : inbox;
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  // Trailing slashes are stripped first. An empty inbox or "." gives "../reviewers", "/" gives
  // "/reviewers", and "/srv/board/inbox/" gives "/srv/board/reviewers".
  if (directory == "." || directory == "/") return directory == "/" ? "/reviewers" : "../reviewers";
  return ParentOf(directory) + "/reviewers";
}
