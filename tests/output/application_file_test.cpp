/*
 * Tests the application file writer through the headless platform. Each test runs in a fresh
 * temporary directory set as the current directory, with TZ set to UTC, a fixed clock and umask
 * 022; TearDown puts the directory, TZ, umask and any tmpfs mount back. Write calls
 * WriteApplicationFile with the replaceable WriterCalls. Like the main loop, it ends the program
 * through FailProgram on a WriteFailure, so the tests can check the exit status and the report on
 * screen. The cases cover byte-exact golden files, the lowered file stem, rounding in the date and
 * time line, replacing existing files and links, and failures that must leave the earlier file
 * untouched.
 */
#include "output/application_file.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "output/application_text.h"
#include "platform/cp437.h"
#include "support/headless_run.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Page and row index FormModel::answer. The text is written as UTF-8 and converted to CP437 when
// it is stored.
struct Answer {
  int page;
  int row;
  const char* utf8;
};

// Takes the model by value and returns the changed copy, so the built form passed in is left
// alone.
FormModel WithAnswers(FormModel model, std::initializer_list<Answer> answers) {
  for (const Answer& answer : answers) model.answer[answer.page][answer.row] = Utf8ToCp437(answer.utf8);
  return model;
}

// Page 1 row 2 is the answer that FileStem turns into the file name.
FormModel BoardWithAbbrev(const char* utf8) { return WithAnswers(BuildBoardForm(), {{1, 2, utf8}}); }

// Builds a UTC time point from a civil date. For example, At(1997, 3, 9, 14, 5, 59, 700) is the
// default clock reading.
sys_time<milliseconds> At(int y, unsigned m, unsigned d, int hh, int mm, int ss, int ms = 0) {
  return sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss} + milliseconds{ms};
}

// FixedClock returns this value, so a test sets it before Write to choose what the writer reads as
// now.
system_clock::time_point fixedNow;
fs::path mountedTmpfs;  // undone after each test
system_clock::time_point FixedClock() { return fixedNow; }

// A missing or non-regular path reads as "(no file)" rather than as empty. Before-and-after
// comparisons therefore still hold when no earlier file exists, and a missing file cannot equal
// empty content.
std::string ReadFile(const fs::path& path) {
  if (!fs::is_regular_file(path)) return "(no file)";
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  // The temporary stream is flushed and closed at the end of the statement, before anything reads
  // the file.
  std::ofstream(path, std::ios::binary) << bytes;
}

// A set makes the comparison independent of order. Any leftover temporary file shows up as an
// extra name.
std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// Every test writes in a fresh directory of its own, in UTC, with the clock
// fixed, and leaves the process as it found it.
class ApplicationFileTest : public ::testing::Test {
 protected:
  // The start directory is saved first, because the test then moves into the temporary directory,
  // where the writer puts its file.
  void SetUp() override {
    home = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "kvr-app-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the buffer passed to it must be writable.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    fs::current_path(dir);
    // savedTz is set only when TZ existed, so TearDown can unset TZ rather than leave it empty.
    if (const char* tz = std::getenv("TZ")) savedTz = tz;
    SetTimeZone("UTC0");
    fixedNow = At(1997, 3, 9, 14, 5, 59, 700);
    // With umask 022 the new file's mode comes out as 0644, which the golden test checks.
    savedUmask = umask(022);
  }
  void TearDown() override {
    // Restores the umask, TZ and current directory first. The tmpfs is detached before remove_all
    // walks the directory.
    umask(savedUmask);
    if (savedTz) {
      setenv("TZ", savedTz->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    fs::current_path(home);
    if (!mountedTmpfs.empty()) {
      umount2(mountedTmpfs.c_str(), MNT_DETACH);
      mountedTmpfs.clear();
    }
    // Owner permissions are added back because UnwritableDirectory leaves the directory at 0555,
    // which would block its removal.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
  }
  // tzset makes the local-time conversion use the new TZ at once.
  static void SetTimeZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  // Writes as the main loop does: a failure ends the program on its report.
  HeadlessOutcome Write(const FormModel& model) {
    // The result is kept in written, so tests can inspect the stored application or the failure
    // after the run.
    return RunHeadless(platform, [&] {
      written = WriteApplicationFile(model, GroupDetails{}, std::nullopt, calls);
      if (const WriteFailure* failure = std::get_if<WriteFailure>(&written)) FailProgram(failure->code, failure->where);
    });
  }
  std::string Screen() { return ScreenDump(platform.lastFrame.cells); }

  HeadlessPlatform platform;
  // The failure cases may swap the write call to inject errors.
  WriterCalls calls{FixedClock, ::write};
  WriteOutcome written;
  fs::path home;
  fs::path dir;
  std::optional<std::string> savedTz;
  mode_t savedUmask = 0;
};

// Golden files: every byte checked against the file format by hand.

struct GoldenCase {
  const char* name;
  FormModel model;
  sys_time<milliseconds> now;
  const char* fileName;  // as it appears on disk
  // The file name under KVR_TEST_DATA_DIR holding the expected bytes.
  const char* golden;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

// Mixes accented letters, shades and box-drawing characters across all four board pages, so the
// golden file fixes the CP437 bytes of each.
const FormModel kBoardAnswers = WithAnswers(
    BuildBoardForm(),
    {{1, 1, "Ñandú ░▒▓ Sysöp ▓▒░ Crew!"},
     {1, 2, "ÉB"},
     {1, 3, "José Müller-Núñez de la Peña y Çaçador, alias «el Pepé» Jr"},
     {1, 4, "21"},
     {1, 5, "M"},
     {1, 6, "Calle de la Estación 12, 3º 2ª"},
     {1, 7, "Málaga, Andalucía"},
     {1, 8, "España"},
     {1, 9, "+34-95-555-0199/V34"},
     {1, 12, "sysop@nandu.example"},
     {2, 1, "╔═ Ñandú BBS ═╗"},
     {2, 2, "+34-95-555-0100"},
     {2, 3, "24h, 7 días"},
     {2, 4, "KOLVAR PRODUCTIONS ░▒▓█ world HQ █▓▒░ and member board ■■■"},
     {2, 5, "of two art groups"},
     {2, 8, "Y"},
     {2, 9, "Zoë, Çelik, Ångström"},
     {3, 1, "Art ▄▀▄ Art ▄▀▄ Art ▄▀▄ Art ▄▀▄ Art ▄▀▄ "},
     {3, 2, "RA 2.02"},
     {3, 4, "┌──────────────────────────────────────┐"},
     {3, 5, "│ ansi packs since '94 · ≈3 GB of art  │"},
     {3, 6, "└──────────────────────────────────────┘"},
     {4, 3, "Because KOLVAR rocks the scene: ░▒▓█ best ansi, ascii and vga art! █▓▒░ ¡Sí"},
     {4, 4, "References: Zoë (iCE), Ñandú (ACiD)."},
     {4, 13, "───────────────────────────────────────────────────────────────────────────"}});

// With all four classes the artist form has seven pages, and these answers reach into page 7.
const FormModel kArtistAnswers = WithAnswers(
    BuildArtistForm({1, 1, 1, 1}),
    {{1, 1, "Pixel Ñinja"},
     {1, 2, "KV"},
     {1, 3, "Anaïs Bézier"},
     {1, 4, "19"},
     {1, 5, "F"},
     {1, 8, "Suisse"},
     {1, 12, "anais@bezier.example"},
     {2, 1, "4"},
     {2, 2, "N"},
     {2, 5, "├─ iCE ─┤ and ACiD"},
     {3, 1, "3"},
     {3, 2, "250"},
     {3, 4, "PabloDraw ░▒▓█ and TheDraw █▓▒░ bot"},
     {3, 6, "10"},
     {3, 7, "8"},
     {3, 8, "9"},
     {3, 12, "Ansi is my first love: ░▒▓█ logos, fonts and big pictures █▓▒░ ok"},
     {4, 5, "7"},
     {4, 13, "ascii ≡ art"},
     {5, 1, "1"},
     {6, 6, "freehand, 320x200"},
     {6, 11, "My VGA art is pixelled by hand, dot by dot, with ½ the colours..."},
     {7, 3, "I want to join KOLVAR because it is the best group in the scene, ¡ya está!!"},
     {7, 13, "═══════════════════════════════════════════════════════════════════════════"}});

class GoldenFiles : public ApplicationFileTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(GoldenFiles, MatchByteForByte) {
  const GoldenCase& c = GetParam();
  fixedNow = c.now;
  const HeadlessOutcome outcome = Write(c.model);
  ASSERT_FALSE(outcome.ended) << Screen();
  const std::string expected = ReadFile(fs::path(KVR_TEST_DATA_DIR) / c.golden);
  // Rejects an empty golden file, which could otherwise match an empty output. A missing file
  // reads as "(no file)" and fails below.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ReadFile(dir / c.fileName), expected);
  const StoredApplication& stored = std::get<StoredApplication>(written);
  EXPECT_EQ(stored.fileName, c.fileName);
  EXPECT_EQ(stored.bytes, expected);
  // Write passes std::nullopt as the third argument, and the stored inbox path is then empty.
  EXPECT_EQ(stored.inboxPath, "");
  EXPECT_EQ(Listing(dir), std::set<std::string>{c.fileName});  // no temporary file stays behind
  EXPECT_EQ(fs::status(dir / c.fileName).permissions(), fs::perms(0644));
}

// The artist case's 31 December 1999 23:59:59.500 rounds up to 01-01-2000 00:00:00, as the stamp
// cases show.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoldenFiles,
    ::testing::Values(
        // The abbreviation keeps its É: only A-Z are lowered.
        GoldenCase{"Board", kBoardAnswers, At(1997, 3, 9, 14, 5, 59, 700), "Éb-kvr.app", "board-application.app"},
        GoldenCase{"ArtistWithAllClasses", kArtistAnswers, At(1999, 12, 31, 23, 59, 59, 500), "kv-kvr.app",
                   "artist-application.app"}),
    [](const auto& info) { return std::string(info.param.name); });

// The stem: only A-Z are lowered; nothing is trimmed or dropped.

struct StemCase {
  const char* name;
  const char* answer;  // UTF-8
  const char* stem;    // UTF-8
};

void PrintTo(const StemCase& c, std::ostream* os) { *os << c.name; }

class FileStems : public ApplicationFileTest, public ::testing::WithParamInterface<StemCase> {};

TEST_P(FileStems, NameTheFileAndItsOwnInstructions) {
  const StemCase& c = GetParam();
  const FormModel model = BoardWithAbbrev(c.answer);
  // FileStem returns CP437 bytes, so the expected stem is converted before comparing.
  EXPECT_EQ(FileStem(model), Utf8ToCp437(c.stem));
  ASSERT_FALSE(Write(model).ended) << Screen();
  const std::string fileName = std::string(c.stem) + "-kvr.app";
  EXPECT_EQ(Listing(dir), std::set<std::string>{fileName});
  const std::string text = ReadFile(dir / fileName);
  // The file's instructions name the file itself as item 1, with CRLF line ends.
  EXPECT_NE(text.find("\r\n     1. This text file (" + Utf8ToCp437(fileName) + ")\r\n"), std::string::npos);
}

// "A " keeps its blank, giving the file name "a -kvr.app".
INSTANTIATE_TEST_SUITE_P(Cases, FileStems,
                         ::testing::Values(StemCase{"UpperCase", "AB", "ab"}, StemCase{"MixedCase", "zQ", "zq"},
                                           StemCase{"Digits", "07", "07"},
                                           StemCase{"OtherCharacters", "Ñ@", "Ñ@"},
                                           StemCase{"BlanksKept", "A ", "a "}),
                         [](const auto& info) { return std::string(info.param.name); });

// The date and time line: one reading rounded to the nearest second, with
// every carry passing on into the date.

struct StampCase {
  const char* name;
  // A POSIX TZ string, set for the length of the case.
  const char* tz;
  sys_time<milliseconds> now;
  const char* date;
  const char* time;
};

void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }

class DateTimeStamps : public ApplicationFileTest, public ::testing::WithParamInterface<StampCase> {};

TEST_P(DateTimeStamps, RoundToTheNearestSecond) {
  const StampCase& c = GetParam();
  SetTimeZone(c.tz);
  const std::string line = DateTimeLine(c.now);
  // Seven, ten, 46, six and eight characters add up to the 77 checked next.
  EXPECT_EQ(line, std::string(" Date: ") + c.date + std::string(46, ' ') + "Time: " + c.time);
  EXPECT_EQ(line.size(), 77u);
}

// In the EST5 cases, UTC 04:59:59.499 is local 23:59:59.499 and rounds down. At .500 the time
// rounds to local midnight and the date moves into the new year.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateTimeStamps,
    ::testing::Values(StampCase{"LeadingZeros", "UTC0", At(2024, 1, 5, 7, 8, 9), "01-05-2024", "07:08:09"},
                      StampCase{"JustBelowHalfRoundsDown", "UTC0", At(1997, 3, 9, 14, 5, 5, 499), "03-09-1997",
                                "14:05:05"},
                      StampCase{"HalfRoundsUp", "UTC0", At(1997, 3, 9, 14, 5, 6, 500), "03-09-1997", "14:05:07"},
                      StampCase{"IntoTheNextMinute", "UTC0", At(1997, 3, 9, 14, 5, 59, 500), "03-09-1997",
                                "14:06:00"},
                      StampCase{"IntoTheNextHour", "UTC0", At(1997, 3, 9, 14, 59, 59, 600), "03-09-1997",
                                "15:00:00"},
                      StampCase{"IntoTheNextDay", "UTC0", At(1997, 3, 9, 23, 59, 59, 600), "03-10-1997",
                                "00:00:00"},
                      StampCase{"IntoTheLeapDay", "UTC0", At(2000, 2, 28, 23, 59, 59, 500), "02-29-2000",
                                "00:00:00"},
                      StampCase{"IntoTheNextMonthAndYear", "UTC0", At(1999, 12, 31, 23, 59, 59, 900),
                                "01-01-2000", "00:00:00"},
                      // Local time: five hours west of UTC the year has not turned yet.
                      StampCase{"LocalTime", "EST5", At(2000, 1, 1, 4, 59, 59, 499), "12-31-1999", "23:59:59"},
                      StampCase{"LocalTimeIntoTheNextYear", "EST5", At(2000, 1, 1, 4, 59, 59, 500), "01-01-2000",
                                "00:00:00"}),
    [](const auto& info) { return std::string(info.param.name); });

// An existing file of the name is replaced whole, and only once the new file
// is complete; a symbolic link of the name is replaced, not followed.

TEST_F(ApplicationFileTest, ReplacesALongerEarlierFileWhole) {
  // 20000 bytes is more than the new file's content, so any tail of the old file left behind would
  // show in the comparison.
  WriteFile(dir / "ab-kvr.app", std::string(20000, 'x'));
  const FormModel model = BoardWithAbbrev("AB");
  ASSERT_FALSE(Write(model).ended) << Screen();
  // The expected text comes from ApplicationFileText with stem "ab" and the same fixed time.
  EXPECT_EQ(ReadFile(dir / "ab-kvr.app"), ApplicationFileText(model, "ab", GroupDetails{}, fixedNow));
  EXPECT_EQ(Listing(dir), std::set<std::string>{"ab-kvr.app"});
}

TEST_F(ApplicationFileTest, ReplacesASymbolicLinkWithoutFollowingIt) {
  fs::create_directory(dir / "elsewhere");
  WriteFile(dir / "elsewhere" / "target", "keep me");
  fs::create_symlink("elsewhere/target", dir / "ab-kvr.app");
  // With umask 027 the mode shows that the umask is applied: 0644 without the bits in 027 is 0640.
  umask(027);
  ASSERT_FALSE(Write(BoardWithAbbrev("AB")).ended) << Screen();
  // symlink_status looks at the name itself, so a regular file here means the link was replaced
  // rather than written through.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "ab-kvr.app")));
  EXPECT_EQ(ReadFile(dir / "elsewhere" / "target"), "keep me");
  EXPECT_EQ(fs::status(dir / "ab-kvr.app").permissions(), fs::perms(0640));  // 0644 less the umask
}

// Failures come back with their code and end the program with the code's message and status; the earlier
// file of the name stays as it was and no temporary file is left.

struct FailureCase {
  const char* name;
  const char* abbrev;
  // Both the failure's code and the exit status the program ends with.
  int code;
  const char* message;
  // Prepares the fresh directory; returns a reason to skip, or "".
  std::function<std::string(const fs::path& dir, WriterCalls& calls)> setUp;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const std::string kEarlier = "earlier application\r\n";

// Returns "" so that setUp lambdas can return its result directly, meaning do not skip.
std::string WithEarlierFile(const fs::path& dir) {
  WriteFile(dir / "ab-kvr.app", kEarlier);
  return "";
}

// The first call writes at most 100 bytes and succeeds. The next call fails with the given errno
// and clears the flag, so a later test starts again with a successful first write.
ssize_t FailAfterAFewBytes(int fd, const void* data, size_t size, int error) {
  static bool wroteSome = false;
  if (!wroteSome) {
    wroteSome = true;
    return write(fd, data, std::min<size_t>(size, 100));
  }
  wroteSome = false;
  errno = error;
  return -1;
}

ssize_t DiskFullWrite(int fd, const void* data, size_t size) { return FailAfterAFewBytes(fd, data, size, ENOSPC); }
ssize_t IoErrorWrite(int fd, const void* data, size_t size) { return FailAfterAFewBytes(fd, data, size, EIO); }

class FileFailures : public ApplicationFileTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FileFailures, EndTheProgramAndKeepTheEarlierFile) {
  const FailureCase& c = GetParam();
  // setUp may replace calls.write, change the current directory or mount a file system before the
  // write.
  const std::string skip = c.setUp(dir, calls);
  if (!skip.empty()) GTEST_SKIP() << skip;
  // Relative to the current directory, which may be gone.
  const std::set<std::string> before = Listing(".");
  const std::string earlier = ReadFile("ab-kvr.app");

  const HeadlessOutcome outcome = Write(BoardWithAbbrev(c.abbrev));

  ASSERT_TRUE(std::holds_alternative<WriteFailure>(written));
  EXPECT_EQ(std::get<WriteFailure>(written).code, c.code);
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.status, c.code);
  // Every failure report shares this wording after its message.
  EXPECT_NE(Screen().find(std::string(c.message) + " in module KVR-APP2 at address "), std::string::npos)
      << Screen();
  // An unchanged listing means no temporary file was left behind.
  EXPECT_EQ(Listing("."), before);
  EXPECT_EQ(ReadFile("ab-kvr.app"), earlier);
}

TEST_F(ApplicationFileTest, TooManyOpenFilesIsReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer runtime needs free descriptors of its own to check calls";
#endif
  WithEarlierFile(dir);
  // The open-file limit lowered to the next free descriptor: the writer's
  // open finds none.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // dup returns the lowest free descriptor. With descriptors 0 to 4 open, next is 5, and a limit
  // of 5 leaves no descriptor the writer's open could get.
  const int next = dup(0);
  close(next);
  rlimit lowered = saved;
  lowered.rlim_cur = static_cast<rlim_t>(next);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  const HeadlessOutcome outcome = Write(BoardWithAbbrev("AB"));
  // The limit is restored before any assertion, so a failing assertion does not leave it lowered
  // for later tests.
  setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.status, 67);
  EXPECT_NE(Screen().find("Too many files in module KVR-APP2"), std::string::npos) << Screen();
  EXPECT_EQ(ReadFile(dir / "ab-kvr.app"), kEarlier);
  EXPECT_EQ(Listing(dir), std::set<std::string>{"ab-kvr.app"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileFailures,
    ::testing::Values(
        FailureCase{"DirectoryOfTheName", "AB", 75, "Path/File access error",
                    [](const fs::path& dir, WriterCalls&) {
                      // This case has no earlier file, so the directory reads as "(no file)" both
                      // before and after.
                      fs::create_directory(dir / "ab-kvr.app");
                      return std::string();
                    }},
        FailureCase{"ReadOnlyFileOfTheName", "AB", 75, "Path/File access error",
                    [](const fs::path& dir, WriterCalls&) {
                      WithEarlierFile(dir);
                      fs::permissions(dir / "ab-kvr.app", fs::perms(0444));
                      return std::string();
                    }},
        FailureCase{"UnwritableDirectory", "AB", 70, "Permission denied",
                    [](const fs::path& dir, WriterCalls&) {
                      // The effective user 0 is not stopped by directory permission bits, so this
                      // case would not fail.
                      if (geteuid() == 0) return std::string("root writes into any directory");
                      WithEarlierFile(dir);
                      fs::permissions(dir, fs::perms(0555));
                      return std::string();
                    }},
        FailureCase{"DiskFullInjected", "AB", 61, "Disk full",
                    [](const fs::path& dir, WriterCalls& calls) {
                      calls.write = DiskFullWrite;
                      return WithEarlierFile(dir);
                    }},
        FailureCase{"IoErrorInjected", "AB", 57, "Device I/O error",
                    [](const fs::path& dir, WriterCalls& calls) {
                      calls.write = IoErrorWrite;
                      return WithEarlierFile(dir);
                    }},
        // A small file system that fills up part-way through the file.
        FailureCase{"DiskFullOnASmallFileSystem", "AB", 61, "Disk full",
                    [](const fs::path& dir, WriterCalls&) {
                      const fs::path small = dir / "small";
                      fs::create_directory(small);
                      // Mounting needs privileges. An 8k tmpfs fills up part-way through the file.
                      if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=8k") != 0) {
                        return std::string("no tmpfs can be mounted here; the injected fault covers this");
                      }
                      // Recorded so that TearDown detaches the mount.
                      mountedTmpfs = small;
                      // The writer writes into the current directory, so the test moves into the
                      // small file system.
                      fs::current_path(small);
                      return WithEarlierFile(small);
                    }},
        FailureCase{"CurrentDirectoryRemoved", "AB", 68, "Device unavailable",
                    [](const fs::path& dir, WriterCalls&) {
                      fs::create_directory(dir / "gone");
                      fs::current_path(dir / "gone");
                      // The test still stands in the removed directory, so the writer finds its
                      // current directory gone.
                      fs::remove(dir / "gone");
                      return std::string();
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApplicationFileTest, BadFileNamesAreRefusedBeforeAnythingIsWritten) {
  WithEarlierFile(dir);
  fs::create_directory(dir / "a");  // what "a/" would lead into
  // Covers reserved punctuation, a slash, a trailing dot, a control byte, an empty answer and
  // blanks only. All end with the same bad-file-name status.
  for (const char* abbrev : {"a\"", "a+", "a,", "a:", "a;", "a<", "a=", "a>", "a[", "a]", "a|", "a*", "a?",
                             "a/", "a.", "\x01", "", "  "}) {
    SCOPED_TRACE(abbrev);
    FormModel model = BuildBoardForm();
    model.answer[1][2] = abbrev;  // these can only come in this way
    const HeadlessOutcome outcome = Write(model);
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.status, 64);
    EXPECT_NE(Screen().find("Bad file name in module KVR-APP2 at address "), std::string::npos) << Screen();
    // Neither a new file nor anything inside "a" may appear, whichever name was tried.
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"a", "ab-kvr.app"}));
    EXPECT_TRUE(fs::is_empty(dir / "a"));
  }
  EXPECT_EQ(ReadFile(dir / "ab-kvr.app"), kEarlier);
}

}  // namespace
