/*
 * Tests storing applications through an inbox: each stored file gets a new folder, named from the
 * clock's second plus a counter such as "-0001", with modes that do not depend on the umask, and
 * the folder is group-readable only when a group is given. A run with no inbox writes its single
 * file into the current directory instead. Each test uses a fresh temporary directory through the
 * InboxTest fixture. It writes through RunHeadless, so a failed write ends the simulated program
 * as the main loop would, and the test then inspects the variant left in `written`. Other tests
 * cover byte identity with a local run, a full disk, forked concurrent writers and the group
 * lookup.
 */
#include "output/inbox.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "output/application_file.h"
#include "platform/cp437.h"
#include "support/headless_run.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// 1997-03-09 14:05:59.700 UTC: the folders are stamped 19970309T140559Z.
const system_clock::time_point kNow = sys_days{year{1997} / 3 / 9} + hours{14} + minutes{5} + seconds{59} +
                                      milliseconds{700};
// Passed as the clock in WriterCalls, so every folder in a test is stamped with the same second
// and only the counter suffix tells writes apart.
system_clock::time_point FixedClock() { return kNow; }

// Sets the board form's answers at [1][1] and [1][2] to the name and the abbreviation, converted
// to CP437. The tests expect the file to be named from the abbreviation in lower case, so "AB"
// gives ab-kvr.app, and its text to contain the name.
FormModel BoardApplication(const char* abbrev, const char* name) {
  FormModel model = BuildBoardForm();
  model.answer[1][1] = Utf8ToCp437(name);
  model.answer[1][2] = Utf8ToCp437(abbrev);
  return model;
}

// Reads raw bytes with no newline translation; a missing file gives an empty string because the
// stream simply fails.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns bare names, not recursive and sorted by the set, so a directory can be compared with an
// exact set of names whatever order the listing gives.
std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// lstat reports a symlink as itself, and the 07777 mask keeps the permission and special bits but
// drops the file-type bits. A failed lstat records a test failure and returns the zeroed mode.
mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Each test writes into a fresh directory with the clock fixed, and leaves
// the process as it found it: the umask back.
class InboxTest : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX in place, hence the mutable string. The umask is set to a known
  // 022, and the caller's value is kept for TearDown.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kvr-inbox-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    savedUmask = umask(022);
  }
  // Returns to the starting directory before removing dir, because some tests chdir into it.
  void TearDown() override {
    umask(savedUmask);
    fs::current_path(home);
    fs::remove_all(dir);
  }
  // Writes as the main loop does: a failure ends the program on its report.
  HeadlessOutcome Write(const FormModel& model) {
    // `written` is stored before FailProgram ends the run, so after outcome.ended a test can still
    // read the WriteFailure.
    return RunHeadless(platform, [&] {
      written = WriteApplicationFile(model, GroupDetails{}, inbox, calls);
      if (const WriteFailure* failure = std::get_if<WriteFailure>(&written)) FailProgram(failure->code, failure->where);
    });
  }
  // The inbox path of the last file written, empty if none.
  std::string InboxPath() const {
    const StoredApplication* stored = std::get_if<StoredApplication>(&written);
    return stored != nullptr ? stored->inboxPath : std::string();
  }

  HeadlessPlatform platform;
  std::optional<InboxSetting> inbox;  // none: a local run's single file
  // The write function is replaceable: AFailedWriteLeavesNoFolderAndNoFile swaps in DiskFullWrite.
  WriterCalls calls{FixedClock, ::write};
  WriteOutcome written;
  fs::path home = fs::current_path();
  fs::path dir;
  mode_t savedUmask = 0;
};

// The cases that write from one process: folder names, modes, the group.
struct InboxCase {
  const char* name;
  mode_t umask;
  bool group;                           // --inbox-group with the program's own group
  std::vector<std::string> existing;    // folders made before the writes
  int writes;
  std::vector<std::string> expected;    // the folders the writes make, in order
  mode_t folderMode;
  mode_t fileMode;
};

// Lets gtest print a parameter by its case name instead of dumping its bytes.
void PrintTo(const InboxCase& c, std::ostream* os) { *os << c.name; }

class InboxWrites : public InboxTest, public ::testing::WithParamInterface<InboxCase> {};

TEST_P(InboxWrites, MakeANewPrivateFolderForEveryApplication) {
  const InboxCase& c = GetParam();
  // Set after SetUp's 022 so that each case's umask is in force. Under 0 and 077 alike the
  // expected folder mode is 0700, or 0750 with the group.
  umask(c.umask);
  for (const std::string& folder : c.existing) fs::create_directory(dir / folder);
  InboxSetting setting{dir.string(), std::nullopt};
  // The effective group is used because InboxGroupNamed accepts only a group the program runs in.
  if (c.group) setting.group = getegid();
  inbox = setting;

  for (int i = 0; i < c.writes; ++i) {
    const std::string name = "Caller " + std::to_string(i);
    const HeadlessOutcome outcome = Write(BoardApplication("AB", name.c_str()));
    ASSERT_FALSE(outcome.ended) << "status " << outcome.status;
    // Pairs write i with its expected folder. In AnExistingFolderIsSkipped, -0001 and -0003
    // already exist, so the first write takes -0002 and the second, finding -0003 taken, goes on
    // to -0004.
    const std::string expected = c.expected[static_cast<size_t>(i)] + "/ab-kvr.app";
    EXPECT_EQ(InboxPath(), expected);
    EXPECT_NE(ReadFile(dir / expected).find(name), std::string::npos);
    EXPECT_EQ(ModeOf(dir / c.expected[static_cast<size_t>(i)]), c.folderMode);
    EXPECT_EQ(ModeOf(dir / expected), c.fileMode);
    // Exactly one entry per folder, so a temporary or leftover file would fail here.
    EXPECT_EQ(Listing(dir / c.expected[static_cast<size_t>(i)]), std::set<std::string>{"ab-kvr.app"});
  }
  // A folder that was there before is nobody's to write into.
  for (const std::string& folder : c.existing) EXPECT_TRUE(fs::is_empty(dir / folder)) << folder;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InboxWrites,
    ::testing::Values(
        InboxCase{"PrivateWhateverTheUmask", 0, false, {}, 1, {"19970309T140559Z-0001"}, 0700, 0600},
        InboxCase{"PrivateUnderAStrictUmask", 077, false, {}, 1, {"19970309T140559Z-0001"}, 0700, 0600},
        InboxCase{"GroupReadsUnderAnOpenUmask", 0, true, {}, 1, {"19970309T140559Z-0001"}, 0750, 0640},
        InboxCase{"GroupReadsUnderAStrictUmask", 077, true, {}, 1, {"19970309T140559Z-0001"}, 0750, 0640},
        InboxCase{"SameNameSameSecondNeverReplaces",
                  022, false, {}, 3,
                  {"19970309T140559Z-0001", "19970309T140559Z-0002", "19970309T140559Z-0003"}, 0700, 0600},
        InboxCase{"AnExistingFolderIsSkipped",
                  022, false, {"19970309T140559Z-0001", "19970309T140559Z-0003"}, 2,
                  {"19970309T140559Z-0002", "19970309T140559Z-0004"}, 0700, 0600}),
    [](const auto& info) { return std::string(info.param.name); });

// First writes with no inbox from inside dir to get the local file, then removes that file so the
// later listing can only show the one inbox folder.
TEST_F(InboxTest, TheFileIsByteForByteWhatALocalRunWrites) {
  const FormModel model = BoardApplication("Xy", "Tess Caller");
  fs::current_path(dir);
  ASSERT_FALSE(Write(model).ended);
  const std::string local = ReadFile(dir / "xy-kvr.app");
  fs::remove(dir / "xy-kvr.app");

  inbox = InboxSetting{dir.string(), std::nullopt};
  ASSERT_FALSE(Write(model).ended);
  EXPECT_EQ(ReadFile(dir / InboxPath()), local);
  EXPECT_EQ(Listing(dir), std::set<std::string>{"19970309T140559Z-0001"});
}

// With no inbox, the second write replaces the first under the same name, and the mode follows the
// umask: under 027 the file is 0640.
TEST_F(InboxTest, ALocalRunStillReplacesItsFileAndHonoursTheUmask) {
  fs::current_path(dir);
  umask(027);
  ASSERT_FALSE(Write(BoardApplication("AB", "First")).ended);
  ASSERT_FALSE(Write(BoardApplication("AB", "Second")).ended);
  EXPECT_EQ(Listing(dir), std::set<std::string>{"ab-kvr.app"});
  EXPECT_NE(ReadFile(dir / "ab-kvr.app").find("Second"), std::string::npos);
  EXPECT_EQ(ModeOf(dir / "ab-kvr.app"), 0640u);
  EXPECT_EQ(InboxPath(), "");
}

// Fails every write the way a full disk does: errno ENOSPC and a return of -1.
ssize_t DiskFullWrite(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}

// The failure's code reaches FailProgram and becomes the ended program's status. An empty dir
// afterwards shows that no folder was left behind.
TEST_F(InboxTest, AFailedWriteLeavesNoFolderAndNoFile) {
  inbox = InboxSetting{dir.string(), std::nullopt};
  calls.write = DiskFullWrite;
  const HeadlessOutcome outcome = Write(BoardApplication("AB", "Lost"));
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.status, 61);
  ASSERT_TRUE(std::holds_alternative<WriteFailure>(written));
  EXPECT_EQ(std::get<WriteFailure>(written).code, 61);
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_EQ(InboxPath(), "");
}

// Ten applicants finishing at once under one abbreviation, each in a
// process of its own as the door and the server run them: ten folders,
// ten whole files, each its own.
TEST_F(InboxTest, TenConcurrentWritersOfOneNameAllArrive) {
  constexpr int kWriters = 10;
  // A zero umask means the 0700 and 0600 checked below come from the writer, not from the umask.
  umask(0);
  inbox = InboxSetting{dir.string(), std::nullopt};
  std::vector<pid_t> children;
  for (int i = 0; i < kWriters; ++i) {
    // Each child works on its own copy of the fixture. _exit ends it at once, with no TearDown or
    // gtest reporting, so only its exit status carries the result.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string name = "Writer " + std::to_string(i);
      const HeadlessOutcome outcome = Write(BoardApplication("zz", name.c_str()));
      _exit(outcome.ended ? 1 : 0);
    }
    children.push_back(child);
  }
  // Every child is waited for before listing, so all folders are complete when counted.
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const std::set<std::string> folders = Listing(dir);
  ASSERT_EQ(folders.size(), static_cast<size_t>(kWriters));
  std::set<std::string> writers;
  for (const std::string& folder : folders) {
    EXPECT_EQ(ModeOf(dir / folder), 0700u);
    ASSERT_EQ(Listing(dir / folder), std::set<std::string>{"zz-kvr.app"}) << folder;
    const std::string text = ReadFile(dir / folder / "zz-kvr.app");
    EXPECT_EQ(ModeOf(dir / folder / "zz-kvr.app"), 0600u);
    // Whole: the text ends as every application file does.
    EXPECT_TRUE(text.ends_with("\r\n")) << folder;
    // substr(at, 8) is "Writer " plus one digit, enough for i from 0 to 9. Ten distinct values
    // mean no two folders hold the same applicant.
    const size_t at = text.find("Writer ");
    ASSERT_NE(at, std::string::npos) << folder;
    writers.insert(text.substr(at, 8));
  }
  EXPECT_EQ(writers.size(), static_cast<size_t>(kWriters));
}

// A group can be named by its number. The refusal of group 0 is checked only when neither
// effective id is 0, since otherwise the program may run in that group.
TEST(InboxGroup, IsOneTheProgramRunsIn) {
  std::string error;
  EXPECT_EQ(InboxGroupNamed(std::to_string(getegid()), error), getegid());
  EXPECT_FALSE(InboxGroupNamed("kvr-no-such-group", error).has_value());
  EXPECT_EQ(error, "inbox group 'kvr-no-such-group': no such group");
  if (getegid() != 0 && geteuid() != 0) {
    EXPECT_FALSE(InboxGroupNamed("0", error).has_value());
    EXPECT_EQ(error, "inbox group '0': the program does not run in this group");
  }
}

}  // namespace
