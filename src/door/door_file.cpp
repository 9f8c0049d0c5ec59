/*
 * Reads a DOOR32.SYS drop file into a DoorInfo. ReadDoorFile reads at most a little past
 * kDoorFileMaxBytes and hands the text to ParseDoorFile. ParseDoorFile splits it with Lines and
 * checks each numeric line with ReadNumber. Each fault goes through Fail into one error line
 * naming the file, the 1-based line number and that line's name from kLineNames. info is written
 * only once every line has passed.
 */
#include "door/door_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/quoted_text.h"

namespace {

constexpr int kLineCount = 11;

// Indexed by 0-based line, so its order must match the indexes ParseDoorFile reads.
constexpr const char* kLineNames[kLineCount] = {
    "comm type", "comm handle",    "baud rate",    "BBS name",  "user record", "real name",
    "user handle", "security level", "minutes left", "emulation", "node number",
};

// A value from the file as it may be shown on a terminal.
std::string Shown(std::string_view value) { return QuotedText(value, 24); }

// Splits at LF; a CR before the LF and trailing blanks go with the end.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // Stops after eleven lines and leaves the rest of the text unsplit. A final LF adds no empty
  // line, because the loop ends on the empty remainder.
  while (!text.empty() && lines.size() < kLineCount) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Blanks at the start of a line are kept: ReadNumber skips them for numbers, while the name
    // lines keep them.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

struct LineReader {
  std::string_view fileName;
  const std::vector<std::string_view>& lines;
  std::string& error;
};

bool Fail(const LineReader& reader, int index, const std::string& what) {
  reader.error = std::string(reader.fileName) + " line " + std::to_string(index + 1) + " (" + kLineNames[index] +
                 "): " + what;
  return false;
}

bool ReadNumber(const LineReader& reader, int index, long long low, long long high, int& out) {
  std::string_view text = reader.lines[index];
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  long long value = 0;
  // from_chars accepts a leading '-' but not '+' or blanks, so "+5" is not a number while " 5" is,
  // since its blank was skipped above.
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A trailing non-digit leaves end short of the text's end, so "12a" is not a number.
  if (text.empty() || fault == std::errc::invalid_argument || end != text.data() + text.size()) {
    return Fail(reader, index, Shown(reader.lines[index]) + " is not a number");
  }
  // A value too large for long long sets result_out_of_range with end past the digits. It
  // therefore gets this range message rather than the one above.
  if (fault == std::errc::result_out_of_range || value < low || value > high) {
    return Fail(reader, index, Shown(text) + " is out of range (" + std::to_string(low) + " to " +
                                   std::to_string(high) + ")");
  }
  // The cast loses nothing, because every bound passed in this file lies within int.
  out = static_cast<int>(value);
  return true;
}

}  // namespace

bool ParseDoorFile(std::string_view text, std::string_view fileName, DoorInfo& info, std::string& error) {
  const std::vector<std::string_view> lines = Lines(text);
  const LineReader reader{fileName, lines, error};
  if (lines.size() < kLineCount) {
    const int missing = static_cast<int>(lines.size());
    if (missing == 0) return Fail(reader, 0, "missing; the file is empty");
    return Fail(reader, missing,
                "missing; the file ends after " + std::to_string(missing) + (missing == 1 ? " line" : " lines"));
  }
  // Filled aside so that info is untouched on any fault.
  DoorInfo read;
  if (!ReadNumber(reader, 0, INT_MIN, INT_MAX, read.commType)) return false;
  if (read.commType != kDoorCommLocal && read.commType != kDoorCommSerial && read.commType != kDoorCommTelnet) {
    return Fail(reader, 0, Shown(lines[0]) + " is not 0 (local), 1 (serial) or 2 (telnet)");
  }
  if (!ReadNumber(reader, 1, INT_MIN, INT_MAX, read.commHandle)) return false;
  // A local door may carry any handle, because it uses standard input and output.
  if (read.commType != kDoorCommLocal && read.commHandle < 0) {
    return Fail(reader, 1, Shown(lines[1]) + " is negative; serial and telnet need an open descriptor");
  }
  if (!ReadNumber(reader, 2, 0, INT_MAX, read.baudRate)) return false;
  read.bbsName = lines[3];
  if (!ReadNumber(reader, 4, 0, INT_MAX, read.userRecord)) return false;
  read.realName = lines[5];
  read.handle = lines[6];
  if (!ReadNumber(reader, 7, 0, INT_MAX, read.securityLevel)) return false;
  if (!ReadNumber(reader, 8, 0, INT_MAX, read.minutesLeft)) return false;
  // Emulation must be from 0 (ASCII) to 4.
  if (!ReadNumber(reader, 9, kDoorEmulationAscii, kDoorEmulationMaxGraphics, read.emulation)) return false;
  if (!ReadNumber(reader, 10, 0, INT_MAX, read.nodeNumber)) return false;
  info = read;
  return true;
}

bool ReadDoorFile(const std::string& path, DoorInfo& info, std::string& error) {
  // O_NOCTTY keeps a terminal path from becoming the controlling terminal, and O_CLOEXEC keeps the
  // descriptor out of programs started later.
  const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": cannot open the drop file: " + std::strerror(errno);
    return false;
  }
  // One byte past the limit tells an oversized file from a full one.
  std::string text;
  char buffer[4096];
  // Reading continues only while the text is within the limit, so an oversized file stops at most
  // one buffer past it.
  while (text.size() <= kDoorFileMaxBytes) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = path + ": cannot read the drop file: " + std::strerror(errno);
      close(fd);
      return false;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  if (text.size() > kDoorFileMaxBytes) {
    // kDoorFileMaxBytes / 1024 is 64 here.
    error = path + ": larger than " + std::to_string(kDoorFileMaxBytes / 1024) + " KiB, not a drop file";
    return false;
  }
  return ParseDoorFile(text, path, info, error);
}
