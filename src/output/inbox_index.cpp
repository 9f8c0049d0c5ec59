/*
 * Reads the inbox back. ListInbox and ReadInboxEntry accept only folders whose names are valid
 * references, and build an InboxEntry for each from its arrival time, its count of sample files,
 * its review and its parsed application file. Parsing reverses the written layout: box title lines
 * are found by their " | … |" shape. The first box decides between an artist and a board
 * application, and its rows give the personal answers by prompt prefix. Later box titles mark the
 * art classes. Reads are bounded: the file to about 256 KB, and the samples to 8 folder levels,
 * without following links.
 */
#include "output/inbox_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "form/page_tables.h"
#include "output/inbox.h"
#include "platform/cp437.h"

namespace {

// An application file is some 8 KB; a far larger file is read only so far.
constexpr size_t kMaxApplicationBytes = 256 * 1024;
// Samples are counted this many folders deep at most.
constexpr int kMaxSampleDepth = 8;
// This suffix selects the application file, and stripped from its name gives the fallback
// abbreviation: "ab-kvr.app" gives "ab".
constexpr std::string_view kApplicationSuffix = "-kvr.app";

// The rows of the personal page the listing shows (form/page_tables.cpp).
constexpr int kHandleRow = 0;
constexpr int kAbbreviationRow = 1;
constexpr int kRealNameRow = 2;
constexpr int kEmailRow = 11;
constexpr int kSecondEmailRow = 12;

// Strips blanks and NUL bytes from the right end.
std::string_view TrimmedRight(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

// Strips right-hand blanks and NULs, then leading blanks.
std::string_view Trimmed(std::string_view text) {
  text = TrimmedRight(text);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// A box's title line: " | ", the title in 40 columns, blanks and "|".
std::optional<std::string_view> BoxTitle(std::string_view line) {
  // There must be at least one character between " | " and the closing bar. The title between them
  // is trimmed, so the padding to 40 columns and the 33 blanks drop away.
  if (!line.starts_with(" | ") || !line.ends_with('|') || line.size() < 5) return std::nullopt;
  return Trimmed(line.substr(3, line.size() - 4));
}

// The answer on a line written as " " + prompt + answer, where it is one.
std::optional<std::string_view> AnswerAfter(std::string_view line, std::string_view prompt) {
  // The prompt must follow the single leading space exactly; the rest of the line, trimmed, is the
  // answer, possibly empty.
  if (!line.starts_with(' ') || !line.substr(1).starts_with(prompt)) return std::nullopt;
  return Trimmed(line.substr(1 + prompt.size()));
}

// Prompts are converted to code page 437, so they are compared with the file's bytes as written.
std::string Prompt(int row) { return Utf8ToCp437(kGeneralInfo.rows[static_cast<size_t>(row)].prompt); }

// Takes the personal answers from the lines after the first box's title.
void ReadPersonalPage(const std::vector<std::string_view>& lines, size_t from, ApplicationSummary& summary,
                      bool& handleFound) {
  const std::string handle = Prompt(kHandleRow), abbreviation = Prompt(kAbbreviationRow),
                    realName = Prompt(kRealNameRow), email = Prompt(kEmailRow), moreEmail = Prompt(kSecondEmailRow);
  for (size_t i = from; i < lines.size(); ++i) {
    // Reading stops at the next box title, so lines of later pages never overwrite the personal
    // answers.
    if (BoxTitle(lines[i])) break;  // the next page
    if (auto answer = AnswerAfter(lines[i], handle)) {
      summary.handle = Cp437ToUtf8(*answer);
      // This is set when the handle's prompt line is present, even if its answer is empty.
      handleFound = true;
    } else if (auto answer = AnswerAfter(lines[i], abbreviation)) {
      summary.abbreviation = Cp437ToUtf8(*answer);
    } else if (auto answer = AnswerAfter(lines[i], realName)) {
      summary.realName = Cp437ToUtf8(*answer);
    } else if (auto answer = AnswerAfter(lines[i], email)) {
      summary.email = Cp437ToUtf8(*answer);
      // The row under it, blank-prompted, holds a second address.
      if (i + 1 < lines.size()) {
        // The second address is taken only from the line right below and only if it is not empty.
        // Example: "a@x" and "b@y" give "a@x, b@y"; an empty first address and "b@y" give "b@y".
        if (auto more = AnswerAfter(lines[i + 1], moreEmail); more && !more->empty()) {
          summary.email += (summary.email.empty() ? "" : ", ") + Cp437ToUtf8(*more);
        }
      }
    }
  }
}

// This uses errno, so it has to be called straight after the call that failed.
std::string Fault(const std::string& what) { return what + ": " + std::strerror(errno); }

// Regular files under the folder open at fd, never following a link.
int CountRegularFiles(int fd, int depth) {
  DIR* folder = fdopendir(fd);
  if (folder == nullptr) {
    close(fd);
    return 0;
  }
  int count = 0;
  while (const dirent* entry = readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat status {};
    // An entry that vanished since the listing is skipped.
    if (fstatat(dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(status.st_mode)) {
      ++count;
    } else if (S_ISDIR(status.st_mode) && depth < kMaxSampleDepth) {
      const int inner = openat(dirfd(folder), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // The recursive call owns and closes inner.
      if (inner >= 0) count += CountRegularFiles(inner, depth + 1);
    }
  }
  closedir(folder);
  return count;
}

int CountSamples(const std::string& folder) {
  const int fd = open((folder + "/samples").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // No samples folder, or a link in its place, counts as 0.
  return fd < 0 ? 0 : CountRegularFiles(fd, 0);
}

// The folder's application file name: the first "*-kvr.app" regular file
// by name, hidden ones left out.
std::string ApplicationFileName(const std::string& folder) {
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return std::string();
  std::vector<std::string> names;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name.starts_with('.') || !name.ends_with(kApplicationSuffix)) continue;
    struct stat status {};
    if (fstatat(dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)) {
      names.emplace_back(name);
    }
  }
  closedir(listing);
  // Sorting makes the choice independent of the order in which readdir returns names.
  std::sort(names.begin(), names.end());
  return names.empty() ? std::string() : names.front();
}

InboxEntry ReadEntry(const std::string& inbox, const std::string& reference) {
  InboxEntry entry;
  entry.reference = reference;
  // A time that cannot be read becomes the clock's epoch.
  entry.arrival = ReferenceTime(reference).value_or(std::chrono::system_clock::time_point{});
  entry.folder = inbox + "/" + reference;
  entry.samples = CountSamples(entry.folder);
  // The sample count and the review are filled in before the file checks, so an entry with a
  // problem still carries them.
  entry.review = ReadReview(entry.folder);
  const std::string name = ApplicationFileName(entry.folder);
  if (name.empty()) {
    entry.problem = "no application file";
    return entry;
  }
  entry.file = entry.folder + "/" + name;
  std::string error;
  const std::string bytes = ReadApplicationBytes(entry.file, error);
  // A non-empty error means the read failed, and the bytes were cleared.
  if (!error.empty()) {
    entry.problem = error;
  } else {
    entry.application = ParseApplicationText(bytes);
    // An entry that does not parse is still returned, with the problem noted.
    if (!entry.application.parsed) entry.problem = "not an application file";
  }
  // The file's name carries the abbreviation where the text lost it.
  if (entry.application.abbreviation.empty()) {
    // The name ends with the suffix, so this subtraction cannot underflow.
    entry.application.abbreviation = name.substr(0, name.size() - kApplicationSuffix.size());
  }
  return entry;
}

}  // namespace

// The views point into text, which must outlive them. Lines split at LF and lose one trailing CR.
// "a\r\nb\r\n" gives "a" and "b" with no empty last line, while "a\n\nb" gives "a", "", "b".
std::vector<std::string_view> TextLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

const char* ApplicationKindWord(ApplicationKind kind) {
  switch (kind) {
    case ApplicationKind::kArtist: return "artist";
    case ApplicationKind::kBoard: return "board";
    case ApplicationKind::kUnknown: return "unknown";
  }
  // Reached only for a value outside the enumerators.
  return "unknown";
}

// Only the first box decides the kind. The art class titles count only for an artist application.
// The summary is parsed when the kind is known and the handle's prompt line was found.
ApplicationSummary ParseApplicationText(std::string_view cp437) {
  ApplicationSummary summary;
  const std::vector<std::string_view> lines = TextLines(cp437);
  const std::string artistTitle = Utf8ToCp437(kGeneralInfo.title);
  const std::string boardTitle = Utf8ToCp437(kSysOpGeneralInfo.title);
  bool handleFound = false;
  bool firstBox = true;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::optional<std::string_view> title = BoxTitle(lines[i]);
    if (!title) continue;
    if (firstBox) {
      firstBox = false;
      if (*title == artistTitle) summary.kind = ApplicationKind::kArtist;
      if (*title == boardTitle) summary.kind = ApplicationKind::kBoard;
      if (summary.kind != ApplicationKind::kUnknown) ReadPersonalPage(lines, i + 1, summary, handleFound);
    }
    if (summary.kind != ApplicationKind::kArtist) continue;
    if (*title == kAnsiArtInformation.title) summary.artClasses.ansi = 1;
    if (*title == kAsciiArtInformation.title) summary.artClasses.ascii = 1;
    if (*title == kRipArtInformation.title) summary.artClasses.rip = 1;
    if (*title == kVgaArtInformation.title) summary.artClasses.vga = 1;
  }
  // A known kind with no handle line still leaves parsed false.
  summary.parsed = summary.kind != ApplicationKind::kUnknown && handleFound;
  return summary;
}

// Example: "20261213T061502Z-0001" passes the shape checks. The round trip through InboxFolderName
// rejects a date that timegm normalizes: "20260230T000000Z-0001" reads as 2 March, formats
// differently and fails. Sequence 0000 is rejected too.
bool IsApplicationReference(std::string_view text) {
  // Exactly the name the inbox would give the time and the number.
  if (text.size() != 21 || text[8] != 'T' || text[15] != 'Z' || text[16] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 17, 18, 19, 20}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  const std::optional<std::chrono::system_clock::time_point> time = ReferenceTime(text);
  // Four digits checked above, so stoi cannot fail or overflow.
  const int sequence = std::stoi(std::string(text.substr(17)));
  return time && sequence >= 1 && InboxFolderName(*time, sequence) == text;
}

// The first 16 characters must be a whole UTC stamp: strptime has to consume all of them, and
// timegm reads the fields as UTC, not local time.
std::optional<std::chrono::system_clock::time_point> ReferenceTime(std::string_view reference) {
  if (reference.size() < 16) return std::nullopt;
  std::tm utc{};
  const std::string stamp(reference.substr(0, 16));
  const char* end = strptime(stamp.c_str(), "%Y%m%dT%H%M%SZ", &utc);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return std::chrono::system_clock::from_time_t(timegm(&utc));
}

// Sets error only when the directory cannot be opened. Other names, hidden build folders and links
// are skipped, and each folder's own trouble goes into its entry's problem.
std::vector<InboxEntry> ListInbox(const std::string& inbox, std::string& error) {
  DIR* listing = opendir(inbox.c_str());
  if (listing == nullptr) {
    error = Fault("inbox '" + inbox + "'");
    return {};
  }
  std::vector<std::string> references;
  while (const dirent* entry = readdir(listing)) {
    if (!IsApplicationReference(entry->d_name)) continue;
    struct stat status {};
    if (fstatat(dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode)) {
      references.emplace_back(entry->d_name);
    }
  }
  closedir(listing);
  // The names sort in arrival order.
  std::sort(references.begin(), references.end());
  std::vector<InboxEntry> entries;
  entries.reserve(references.size());
  for (const std::string& reference : references) entries.push_back(ReadEntry(inbox, reference));
  return entries;
}

std::optional<InboxEntry> ReadInboxEntry(const std::string& inbox, const std::string& reference,
                                         std::string& error) {
  // After this check only digits, 'T', 'Z' and '-' can reach the joined path.
  if (!IsApplicationReference(reference)) {
    error = "'" + reference + "' is not an application's reference (like 20261213T061502Z-0001)";
    return std::nullopt;
  }
  struct stat status {};
  const std::string folder = inbox + "/" + reference;
  // lstat does not follow a link, so a link named like a reference is reported as no application.
  const bool there = lstat(folder.c_str(), &status) == 0;
  // A failure other than a missing name is reported with the system's error text.
  if (!there && errno != ENOENT) {
    error = Fault("inbox '" + inbox + "'");
    return std::nullopt;
  }
  if (!there || !S_ISDIR(status.st_mode)) {
    error = "no application " + reference + " in '" + inbox + "'";
    return std::nullopt;
  }
  return ReadEntry(inbox, reference);
}

// Opening fails on a link. Reading stops at end of file or once at least kMaxApplicationBytes are
// in, so the result can exceed that by less than one buffer. On a read error, the bytes are
// cleared and error is set.
std::string ReadApplicationBytes(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = Fault(path);
    return std::string();
  }
  std::string bytes;
  char buffer[8192];
  while (bytes.size() < kMaxApplicationBytes) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      error = Fault(path);
      bytes.clear();
      break;
    }
    bytes.append(buffer, static_cast<size_t>(count));
  }
  close(fd);
  return bytes;
}
