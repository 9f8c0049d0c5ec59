/*
 * Creates, stores and redeems the random keys that open an application's samples folder, and
 * counts failed code attempts per address. Each key is a file in the keys folder named by its kind
 * and a hash of its text, holding the reference and the expiry in seconds. KeepKey writes these
 * files and ReadKey reads them, removing expired ones. A code is spent by unlinking its file, so
 * only one caller can win it. MayTryCode only reads the per-address times that CountFailedCode
 * rewrites.
 */
#include "board/sample_keys.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "output/file_failure.h"

namespace {

using SystemClock = std::chrono::system_clock;

constexpr size_t kTokenBytes = 32;
constexpr size_t kCodeLength = 8;

std::string Hex(const unsigned char* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    // Each byte becomes two lower-case digits, high nibble first, so a 32-byte hash gives 64
    // characters.
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// The file name a key is kept under: its kind and the hash of its text.
std::string KeyFileName(std::string_view kind, std::string_view text) {
  unsigned char hash[crypto_generichash_BYTES];
  // Uses an unkeyed hash of crypto_generichash_BYTES bytes. A token's file is "token-" plus 64 hex
  // digits, so the folder's names reveal no key.
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0);
  return std::string(kind) + "-" + Hex(hash, sizeof hash);
}

std::string FolderPath(const SampleKeyPlace& place) { return place.inbox + "/" + std::string(kSampleKeysFolder); }

// The keys' folder, made where it is missing: the owner's, or shared with
// the inbox's group, whose ssh and door sessions make codes that the
// server's user spends.
int OpenKeysFolder(const SampleKeyPlace& place) {
  const std::string path = FolderPath(place);
  const mode_t mode = place.group ? 0770 : 0700;
  // A new folder gets its group and exact mode by descriptor, since mkdir's mode is cut by the
  // umask. An existing folder is opened as it is.
  if (mkdir(path.c_str(), mode) == 0) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 && place.group) (void)!fchown(fd, static_cast<uid_t>(-1), *place.group);
    if (fd >= 0) fchmod(fd, mode);
    return fd;
  }
  return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
}

// A key's file, written whole under a hidden name and renamed into place.
bool KeepKey(const SampleKeyPlace& place, const std::string& name, const SampleGrant& grant) {
  const int folder = OpenKeysFolder(place);
  if (folder < 0) return false;
  // The hidden name comes from the key's own name, so writers of different keys never share it.
  const std::string hidden = ".tmp-" + name;
  const int fd = openat(folder, hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool kept = fd >= 0;
  // In a group place the file is 0660, so both group sessions and the server's user can read and
  // remove it.
  if (kept && place.group) kept = fchown(fd, static_cast<uid_t>(-1), *place.group) == 0 && fchmod(fd, 0660) == 0;
  // Holds seconds since the epoch: reference "r1" expiring at second 1000 is kept as "r1 1000\n".
  const std::string text = grant.reference + " " + std::to_string(SystemClock::to_time_t(grant.expiry)) + "\n";
  kept = kept && WriteWhole(fd, text, ::write) == 0 && fsync(fd) == 0;
  if (fd >= 0 && close(fd) != 0) kept = false;
  // RENAME_NOREPLACE never overwrites a key file of the same name. On that failure or any earlier
  // one, the hidden file is removed.
  kept = kept && renameat2(folder, hidden.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0;
  if (!kept) unlinkat(folder, hidden.c_str(), 0);
  close(folder);
  return kept;
}

// The grant a key's file holds, or nothing; an expired one is removed.
std::optional<SampleGrant> ReadKey(const SampleKeyPlace& place, const std::string& name,
                                   SystemClock::time_point now) {
  const int folder = open(FolderPath(place).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (folder < 0) return std::nullopt;
  const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  std::string text(128, '\0');
  // Does a single read of at most 128 bytes. A missing or unreadable file leaves got at -1 and
  // gives no grant.
  const ssize_t got = fd >= 0 ? read(fd, text.data(), text.size()) : -1;
  if (fd >= 0) close(fd);
  std::optional<SampleGrant> grant;
  if (got > 0) {
    text.resize(static_cast<size_t>(got));
    const size_t space = text.find(' ');
    if (space != std::string::npos && space > 0) {
      const std::time_t expiry = std::strtoll(text.c_str() + space + 1, nullptr, 10);
      grant = SampleGrant{text.substr(0, space), SystemClock::from_time_t(expiry)};
      // A key expiring exactly at now already counts as expired, and its file is unlinked here.
      if (grant->expiry <= now) {
        unlinkat(folder, name.c_str(), 0);
        grant.reset();
      }
    }
  }
  close(folder);
  return grant;
}

// The code as it is kept: its letters alone, upper case.
std::string CodeLetters(std::string_view typed) {
  std::string letters;
  for (char c : typed) {
    // Only dashes, spaces and tabs are dropped. "k7q4-m2xd" becomes "K7Q4M2XD", which hashes the
    // same as the letters NewSampleCode stored.
    if (c == '-' || c == ' ' || c == '\t') continue;
    letters += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return letters;
}

}  // namespace

std::string NewSampleToken(const SampleKeyPlace& place, const std::string& reference, SystemClock::time_point expiry) {
  if (sodium_init() < 0) return {};
  unsigned char bytes[kTokenBytes];
  randombytes_buf(bytes, sizeof bytes);
  // ENCODED_LEN counts the terminating NUL: for 32 bytes it is 44, and the resize trims the token
  // to its 43 characters.
  std::string token(sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(token.data(), token.size(), bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  token.resize(std::char_traits<char>::length(token.c_str()));
  if (!KeepKey(place, KeyFileName("token", token), {reference, expiry})) return {};
  return token;
}

std::string NewSampleCode(const SampleKeyPlace& place, const std::string& reference, SystemClock::time_point now) {
  if (sodium_init() < 0) return {};
  std::string letters;
  for (size_t i = 0; i < kCodeLength; ++i) {
    // randombytes_uniform picks evenly among the 25 letters, so eight draws give 25^8, about 1.5 ×
    // 10^11, possible codes.
    letters += kCodeLetters[randombytes_uniform(static_cast<uint32_t>(kCodeLetters.size()))];
  }
  if (!KeepKey(place, KeyFileName("code", letters), {reference, now + kSampleKeyLifetime})) return {};
  // The key is stored under the bare letters but shown with a dash after the fourth, which
  // CodeLetters strips again before hashing.
  return letters.substr(0, kCodeLength / 2) + "-" + letters.substr(kCodeLength / 2);
}

std::optional<SampleGrant> TokenGrant(const SampleKeyPlace& place, std::string_view token, SystemClock::time_point now) {
  if (token.empty() || token.size() > 64 || sodium_init() < 0) return std::nullopt;
  return ReadKey(place, KeyFileName("token", token), now);
}

std::optional<SampleGrant> SpendSampleCode(const SampleKeyPlace& place, std::string_view typed,
                                           SystemClock::time_point now) {
  const std::string letters = CodeLetters(typed);
  if (letters.size() != kCodeLength || sodium_init() < 0) return std::nullopt;
  const std::string name = KeyFileName("code", letters);
  std::optional<SampleGrant> grant = ReadKey(place, name, now);
  if (!grant) return std::nullopt;
  // Spent by whoever removes it first; a second browser with the same code gets nothing.
  const int folder = open(FolderPath(place).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  const bool spent = folder >= 0 && unlinkat(folder, name.c_str(), 0) == 0;
  if (folder >= 0) close(folder);
  return spent ? grant : std::nullopt;
}

namespace {

// The failed tries of one address, as times, in a file of their own.
std::string TriesName(const std::string& from) { return KeyFileName("tries", from); }

std::vector<std::time_t> RecentTries(int fd, std::time_t since) {
  std::string text;
  char chunk[4096];
  ssize_t got;
  lseek(fd, 0, SEEK_SET);
  while ((got = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
  std::vector<std::time_t> times;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const std::time_t when = std::strtoll(text.c_str() + at, nullptr, 10);
    // Keeps only times strictly after since: with since 1000, a try at 1000 is dropped and one at
    // 1001 kept. A line that fails to parse gives 0 and falls out.
    if (when > since) times.push_back(when);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return times;
}

}  // namespace

bool MayTryCode(const SampleKeyPlace& place, const std::string& from, SystemClock::time_point now) {
  const std::string path = FolderPath(place) + "/" + TriesName(from);
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // No tries file means no failures have been counted from this address.
  if (fd < 0) return true;
  // The shared lock waits out a rewrite by CountFailedCode, so a half-written file is not read.
  flock(fd, LOCK_SH);
  const std::time_t hourAgo = SystemClock::to_time_t(now) - 3600;
  // After ten failures within the hour, further tries are refused until the oldest of them is more
  // than an hour old.
  const bool may = static_cast<int>(RecentTries(fd, hourAgo).size()) < kMaxFailedCodeTries;
  close(fd);
  return may;
}

void CountFailedCode(const SampleKeyPlace& place, const std::string& from, SystemClock::time_point now) {
  const int folder = OpenKeysFolder(place);
  if (folder < 0) return;
  // The folder descriptor is only needed to open the file and is closed at once. The tries file
  // lives beside the key files.
  const int fd = openat(folder, TriesName(from).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  close(folder);
  if (fd < 0) return;
  // The exclusive lock spans the read, the truncate and the rewrite, so two failures at once are
  // both counted.
  flock(fd, LOCK_EX);
  const std::time_t nowSeconds = SystemClock::to_time_t(now);
  // Times older than an hour are dropped on each rewrite, so stale failures do not pile up in the
  // file.
  std::vector<std::time_t> times = RecentTries(fd, nowSeconds - 3600);
  times.push_back(nowSeconds);
  std::string text;
  for (std::time_t when : times) text += std::to_string(when) + "\n";
  if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, text.data(), text.size(), 0);
  close(fd);
}
