#include "output/review_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sstream>

// The parser reports a fault as a value; toml++ is kept to this file.
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

namespace {

// A review file is a few lines; anything far larger is not one.
constexpr size_t kMaxReviewBytes = 1 << 20;

toml::date_time TomlTime(std::chrono::system_clock::time_point at) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  return toml::date_time{
      toml::date{utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday},
      toml::time{static_cast<uint8_t>(utc.tm_hour), static_cast<uint8_t>(utc.tm_min), static_cast<uint8_t>(utc.tm_sec)},
      toml::time_offset{}};
}

std::chrono::system_clock::time_point TimeOf(const toml::date_time& stamp) {
  std::tm utc{};
  utc.tm_year = stamp.date.year - 1900;
  utc.tm_mon = stamp.date.month - 1;
  utc.tm_mday = stamp.date.day;
  utc.tm_hour = stamp.time.hour;
  utc.tm_min = stamp.time.minute;
  utc.tm_sec = stamp.time.second;
  const int offsetMinutes = stamp.offset ? stamp.offset->minutes : 0;
  return std::chrono::system_clock::from_time_t(timegm(&utc) - offsetMinutes * 60);
}

// The file's text, or nothing where there is none; a fault other than
// "not there" is said in fault.
std::optional<std::string> ReadSmallFile(const std::string& path, std::string& fault) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) fault = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  ssize_t count;
  while ((count = read(fd, buffer, sizeof buffer)) != 0) {
    if (count < 0) {
      if (errno == EINTR) continue;
      fault = path + ": " + std::strerror(errno);
      break;
    }
    text.append(buffer, static_cast<size_t>(count));
    if (text.size() > kMaxReviewBytes) {
      fault = path + ": too large for a review file";
      break;
    }
  }
  close(fd);
  if (!fault.empty()) return std::nullopt;
  return text;
}

std::string Fault(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

const char* ReviewStateWord(ReviewState state) {
  switch (state) {
    case ReviewState::kNew: return "new";
    case ReviewState::kSeen: return "seen";
    case ReviewState::kAccepted: return "accepted";
    case ReviewState::kDeclined: return "declined";
  }
  return "new";
}

std::optional<ReviewState> ReviewStateNamed(std::string_view word) {
  for (ReviewState state : {ReviewState::kNew, ReviewState::kSeen, ReviewState::kAccepted, ReviewState::kDeclined}) {
    if (word == ReviewStateWord(state)) return state;
  }
  return std::nullopt;
}

std::string ReviewText(const ReviewRecord& record) {
  toml::table file;
  file.insert("state", ReviewStateWord(record.state));
  toml::array history;
  for (const ReviewStep& step : record.history) {
    history.push_back(toml::table{{"state", ReviewStateWord(step.state)},
                                  {"by", step.by},
                                  {"at", TomlTime(step.at)},
                                  {"note", step.note}});
  }
  file.insert("history", std::move(history));
  std::ostringstream out;
  out << "# The reviewers' state of this application, each step oldest first.\n" << file << "\n";
  return out.str();
}

ReviewRecord ParseReviewText(std::string_view text, const std::string& path) {
  ReviewRecord record;
  toml::parse_result parsed = toml::parse(text, path);
  if (!parsed) {
    record.fault = path + ":" + std::to_string(parsed.error().source().begin.line) + ": " +
                   std::string(parsed.error().description());
    return record;
  }
  const toml::table& file = parsed.table();
  if (const toml::array* history = file["history"].as_array()) {
    for (const toml::node& node : *history) {
      const toml::table* entry = node.as_table();
      if (entry == nullptr) continue;
      const std::optional<ReviewState> state = ReviewStateNamed((*entry)["state"].value_or(std::string_view{}));
      if (!state) continue;
      ReviewStep step;
      step.state = *state;
      step.by = (*entry)["by"].value_or(std::string{});
      step.note = (*entry)["note"].value_or(std::string{});
      if (const auto* at = (*entry)["at"].as_date_time()) step.at = TimeOf(at->get());
      record.history.push_back(std::move(step));
    }
  }
  // The state the file says; a file that says none takes its last step's.
  if (const std::optional<ReviewState> state = ReviewStateNamed(file["state"].value_or(std::string_view{}))) {
    record.state = *state;
  } else if (!record.history.empty()) {
    record.state = record.history.back().state;
  }
  return record;
}

ReviewRecord ReadReview(const std::string& folder) {
  const std::string path = folder + "/" + std::string(kReviewFileName);
  ReviewRecord record;
  const std::optional<std::string> text = ReadSmallFile(path, record.fault);
  if (!text) return record;
  return ParseReviewText(*text, path);
}

namespace {

// The folder held for one writer at a time, so that two reviewers' steps
// at once both land; released when the descriptor closes.
struct FolderLock {
  int fd = -1;
  explicit FolderLock(const std::string& folder) : fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd >= 0) {
      while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FolderLock() {
    if (fd >= 0) close(fd);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
};

}  // namespace

std::string WriteReviewStep(const std::string& folder, const ReviewStep& step) {
  const FolderLock lock(folder);
  ReviewRecord record = ReadReview(folder);
  // A file that cannot be read is never replaced: its history would be lost.
  if (!record.fault.empty()) return record.fault;
  record.history.push_back(step);
  record.state = step.state;
  const std::string text = ReviewText(record);

  struct stat folderStatus {};
  if (stat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode)) return Fault(folder);
  const bool groupReadable = (folderStatus.st_mode & S_IRGRP) != 0;
  const std::string path = folder + "/" + std::string(kReviewFileName);
  const std::string temporary = folder + "/." + std::string(kReviewFileName) + "." + std::to_string(getpid()) + ".tmp";
  unlink(temporary.c_str());  // only a killed writer of this process id left one
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Fault(temporary);
  auto abandon = [&](const std::string& what) {
    const std::string fault = Fault(what);
    close(fd);
    unlink(temporary.c_str());
    return fault;
  };
  // The owner and group first, then the bits, as the inbox's own files:
  // the group never sees the file before it is the folder's group's, and
  // root writing for a reviewer leaves the file the inbox owner's.
  const uid_t owner = geteuid() == 0 ? folderStatus.st_uid : static_cast<uid_t>(-1);
  const gid_t group = groupReadable || geteuid() == 0 ? folderStatus.st_gid : static_cast<gid_t>(-1);
  bool shared = groupReadable;
  if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) && fchown(fd, owner, group) != 0) {
    if (errno != EPERM) return abandon(temporary);
    shared = false;  // not the folder's group: for the writer alone
  }
  if (fchmod(fd, shared ? 0640 : 0600) != 0) return abandon(temporary);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(fd, text.data() + done, text.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return abandon(temporary);
    }
    done += static_cast<size_t>(written);
  }
  if (fsync(fd) != 0) return abandon(temporary);
  if (close(fd) != 0) {
    const std::string fault = Fault(temporary);
    unlink(temporary.c_str());
    return fault;
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string fault = Fault(path);
    unlink(temporary.c_str());
    return fault;
  }
  return std::string();
}

std::string MarkReviewSeen(const std::string& folder, const std::string& by,
                           std::chrono::system_clock::time_point now) {
  const ReviewRecord record = ReadReview(folder);
  if (!record.fault.empty()) return record.fault;
  if (record.state != ReviewState::kNew) return std::string();
  return WriteReviewStep(folder, ReviewStep{ReviewState::kSeen, by, now, std::string()});
}
