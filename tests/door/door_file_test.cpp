/*
 * Tests ParseDoorFile and ReadDoorFile, which read the eleven lines of a DOOR32.SYS drop file into
 * a DoorInfo. On failure they give one error naming the file, line, field and fault. DropFile
 * builds a well-formed telnet file and WithLine changes it one line at a time. Parameterised
 * suites list accepted and refused texts by name, and a refused text must leave the DoorInfo
 * untouched. The on-disk tests add failures to open and read a file, and an oversized one.
 */
#include "door/door_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// A drop file as a telnet board writes it, with the given line ends.
std::string DropFile(std::string_view end = "\r\n") {
  std::string text;
  for (const char* line : {"2", "7", "115200", "Mystic BBS v1.12", "42", "Jane Doe", "ZeroCool", "255", "58", "1",
                           "3"}) {
    text += line;
    text += end;
  }
  return text;
}

std::string Parse(std::string_view text, DoorInfo& info) {
  std::string error;
  const bool read = ParseDoorFile(text, "DOOR32.SYS", info, error);
  // For every text passed through here, success must coincide exactly with an empty error.
  EXPECT_EQ(read, error.empty()) << error;
  return error;
}

TEST(DoorFile, ReadsEveryLineOfATelnetDropFile) {
  DoorInfo info;
  ASSERT_EQ(Parse(DropFile(), info), "");
  EXPECT_EQ(info.commType, kDoorCommTelnet);
  EXPECT_EQ(info.commHandle, 7);
  EXPECT_EQ(info.baudRate, 115200);
  EXPECT_EQ(info.bbsName, "Mystic BBS v1.12");
  EXPECT_EQ(info.userRecord, 42);
  EXPECT_EQ(info.realName, "Jane Doe");
  EXPECT_EQ(info.handle, "ZeroCool");
  EXPECT_EQ(info.securityLevel, 255);
  EXPECT_EQ(info.minutesLeft, 58);
  EXPECT_EQ(info.emulation, kDoorEmulationAnsi);
  EXPECT_EQ(info.nodeNumber, 3);
}

struct GoodCase {
  const char* name;
  std::string text;
  int commType;
  int emulation;
  std::string handle;
};

// Shows each parameter by its name in test output instead of by its bytes.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

class GoodDropFiles : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodDropFiles, Read) {
  DoorInfo info;
  ASSERT_EQ(Parse(GetParam().text, info), "");
  EXPECT_EQ(info.commType, GetParam().commType);
  EXPECT_EQ(info.emulation, GetParam().emulation);
  EXPECT_EQ(info.handle, GetParam().handle);
  EXPECT_EQ(info.nodeNumber, 3);
}

// The line number counts from 1, and the start is found by skipping line − 1 newlines. WithLine(2,
// "-1") turns the handle line "7" into "-1", and nested calls change several lines.
std::string WithLine(int line, std::string_view value, std::string text = DropFile("\n")) {
  size_t start = 0;
  for (int i = 1; i < line; ++i) start = text.find('\n', start) + 1;
  return text.replace(start, text.find('\n', start) - start, value);
}

// Line ends may be LF, CRLF or missing on the last line. Lines past the eleventh are ignored, and
// a local file may give a negative handle. Trailing blanks and CR are trimmed from text fields,
// which keep any bytes and may be empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoodDropFiles,
    ::testing::Values(
        GoodCase{"LfEnds", DropFile("\n"), 2, 1, "ZeroCool"},
        GoodCase{"NoFinalLineEnd", DropFile("\r\n").substr(0, DropFile("\r\n").size() - 2), 2, 1, "ZeroCool"},
        GoodCase{"ExtraLinesIgnored", DropFile() + "extra\r\nmore\r\n", 2, 1, "ZeroCool"},
        GoodCase{"AsciiEmulation", WithLine(10, "0"), 2, 0, "ZeroCool"},
        GoodCase{"LocalWithNegativeHandle", WithLine(2, "-1", WithLine(1, "0")), 0, 1, "ZeroCool"},
        GoodCase{"TrailingBlanksTrimmed", WithLine(7, "Zero Cool \t  \r"), 2, 1, "Zero Cool"},
        GoodCase{"AnyBytesInText", WithLine(7, "\x8e\x84\x01\xff"), 2, 1, "\x8e\x84\x01\xff"},
        GoodCase{"EmptyTextLines", WithLine(4, "", WithLine(7, "")), 2, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  std::string text;
  std::string error;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadDropFiles : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadDropFiles, SayWhereAndWhat) {
  DoorInfo info;
  // Preset so the test can see that a refused file writes nothing into the DoorInfo.
  info.nodeNumber = 99;
  EXPECT_EQ(Parse(GetParam().text, info), GetParam().error);
  EXPECT_EQ(info.nodeNumber, 99) << "left as it was";
}

// An empty or short file is reported at the first missing line, with where the file ended. Numbers
// must be whole and in range, and serial and telnet handles must not be negative. Control bytes in
// a quoted value appear as \x escapes.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadDropFiles,
    ::testing::Values(
        BadCase{"Empty", "", "DOOR32.SYS line 1 (comm type): missing; the file is empty"},
        BadCase{"Short", "2\r\n7\r\n115200\r\nBBS\r\n",
                "DOOR32.SYS line 5 (user record): missing; the file ends after 4 lines"},
        BadCase{"NonNumericHandle", WithLine(2, "sock"), "DOOR32.SYS line 2 (comm handle): \"sock\" is not a number"},
        BadCase{"NumberWithJunk", WithLine(9, "58min"), "DOOR32.SYS line 9 (minutes left): \"58min\" is not a number"},
        BadCase{"UnknownCommType", WithLine(1, "5"),
                "DOOR32.SYS line 1 (comm type): \"5\" is not 0 (local), 1 (serial) or 2 (telnet)"},
        BadCase{"NegativeTelnetHandle", WithLine(2, "-1"),
                "DOOR32.SYS line 2 (comm handle): \"-1\" is negative; serial and telnet need an open descriptor"},
        BadCase{"NegativeSerialHandle", WithLine(2, "-3", WithLine(1, "1")),
                "DOOR32.SYS line 2 (comm handle): \"-3\" is negative; serial and telnet need an open descriptor"},
        BadCase{"UnknownEmulation", WithLine(10, "5"),
                "DOOR32.SYS line 10 (emulation): \"5\" is out of range (0 to 4)"},
        BadCase{"HugeNumber", WithLine(3, "99999999999999999999999"),
                "DOOR32.SYS line 3 (baud rate): \"99999999999999999999999\" is out of range (0 to 2147483647)"},
        BadCase{"EmptyNumber", WithLine(11, ""), "DOOR32.SYS line 11 (node number): \"\" is not a number"},
        BadCase{"ControlBytesShownEscaped", WithLine(8, "\x1b[2J"),
                "DOOR32.SYS line 8 (security level): \"\\x1B[2J\" is not a number"}),
    [](const auto& info) { return std::string(info.param.name); });

// The file on disk: found, missing, or far too large to be a drop file.
class DoorFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = (std::filesystem::temp_directory_path() / "kvr-door-file-XXXXXX").string();
    ASSERT_NE(mkdtemp(directory_.data()), nullptr);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }
  std::string Path() const { return directory_ + "/DOOR32.SYS"; }
  void Write(const std::string& text) const { std::ofstream(Path(), std::ios::binary) << text; }

  std::string directory_;
};

TEST_F(DoorFileOnDisk, ReadsAFile) {
  Write(DropFile());
  DoorInfo info;
  std::string error;
  ASSERT_TRUE(ReadDoorFile(Path(), info, error)) << error;
  EXPECT_EQ(info.handle, "ZeroCool");
}

TEST_F(DoorFileOnDisk, NamesTheFileInEveryFault) {
  DoorInfo info;
  std::string error;
  EXPECT_FALSE(ReadDoorFile(Path(), info, error));
  // A failure from the system carries the system's own message after the file name.
  EXPECT_EQ(error, Path() + ": cannot open the drop file: No such file or directory");

  Write(DropFile().substr(0, 6));
  // error is not cleared between calls, and the whole string is compared, so each call replaces
  // the earlier message rather than adding to it.
  EXPECT_FALSE(ReadDoorFile(Path(), info, error));
  EXPECT_EQ(error, Path() + " line 3 (baud rate): missing; the file ends after 2 lines");

  EXPECT_FALSE(ReadDoorFile(directory_, info, error));
  EXPECT_EQ(error, directory_ + ": cannot read the drop file: Is a directory");

  // A file longer than kDoorFileMaxBytes is refused with a size message, even though its first
  // eleven lines are valid.
  Write(DropFile() + std::string(kDoorFileMaxBytes, 'x'));
  EXPECT_FALSE(ReadDoorFile(Path(), info, error));
  EXPECT_EQ(error, Path() + ": larger than 64 KiB, not a drop file");
}

}  // namespace
