/*
 * Tests the reading side of the inbox. ParseApplicationText turns the writer's text back into a
 * summary. IsApplicationReference and ReferenceTime check and date folder names. ListInbox and
 * ReadInboxEntry build entries from a fixture inbox. ReadReview, MarkReviewSeen and
 * WriteReviewStep keep a per-folder review.toml whose state is the last step of its history. A
 * folder's entry joins the parsed application, its sample count and its review record.
 */
#include "output/inbox_index.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "output/application_text.h"
#include "platform/cp437.h"
#include "support/fixture_inbox.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// lstat reports a link's own mode. On failure it records a test failure and returns 0, because the
// status starts zeroed.
mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Gives each test a fresh temporary directory and removes it whole afterwards.
class InboxIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kvr-index-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST(ApplicationText, ReadsBackWhatTheWriterWrote) {
  const auto stamp = system_clock::now();
  const ApplicationSummary artist =
      ParseApplicationText(ApplicationFileText(FixtureArtistForm(), "na", GroupDetails{}, stamp));
  EXPECT_TRUE(artist.parsed);
  EXPECT_EQ(artist.kind, ApplicationKind::kArtist);
  EXPECT_EQ(artist.artClasses.ansi, 1);
  EXPECT_EQ(artist.artClasses.ascii, 0);
  EXPECT_EQ(artist.artClasses.rip, 0);
  EXPECT_EQ(artist.artClasses.vga, 1);
  EXPECT_EQ(artist.handle, "Ñandú");
  // The abbreviation read from the text comes back upper case although "na" was written; one taken
  // from a file name stays lower case, as the listing test shows.
  EXPECT_EQ(artist.abbreviation, "NA");
  EXPECT_EQ(artist.realName, "Núñez Ramírez");
  EXPECT_EQ(artist.email, "nandu@example.org, nandu@board.example");

  const ApplicationSummary board =
      ParseApplicationText(ApplicationFileText(FixtureBoardForm(), "ss", GroupDetails{}, stamp));
  EXPECT_TRUE(board.parsed);
  EXPECT_EQ(board.kind, ApplicationKind::kBoard);
  EXPECT_EQ(board.handle, "Sysop Sam");
  EXPECT_EQ(board.email, "sam@bbs.example");
}

TEST(ApplicationText, AFileThatIsNoFormKeepsWhatCouldBeRead) {
  const std::string whole = ApplicationFileText(FixtureArtistForm(), "na", GroupDetails{}, system_clock::now());
  // Cut off inside the first page, after the handle; LF line ends too.
  std::string cut = whole.substr(0, whole.find("2-letter"));
  std::string lf;
  for (char c : cut) {
    if (c != '\r') lf += c;
  }
  struct Case {
    std::string text;
    bool parsed;
    ApplicationKind kind;
    std::string handle;
  };
  const Case cases[] = {
      {"", false, ApplicationKind::kUnknown, ""},
      {"not an application\r\n | nothing |\r\n", false, ApplicationKind::kUnknown, ""},
      {cut, true, ApplicationKind::kArtist, "Ñandú"},
      {lf, true, ApplicationKind::kArtist, "Ñandú"},
      {whole.substr(0, whole.find("Your handle")), false, ApplicationKind::kArtist, ""},
  };
  for (const Case& c : cases) {
    const ApplicationSummary summary = ParseApplicationText(c.text);
    // The size, not the text, tells the cases apart in a failure message.
    EXPECT_EQ(summary.parsed, c.parsed) << c.text.size();
    EXPECT_EQ(summary.kind, c.kind) << c.text.size();
    EXPECT_EQ(summary.handle, c.handle) << c.text.size();
    EXPECT_EQ(summary.abbreviation, "") << c.text.size();
  }
}

TEST(ApplicationReference, OnlyTheInboxsOwnNamesAreReferences) {
  for (const char* good : {"20261213T061502Z-0001", "19970309T140559Z-9999", "20240229T235959Z-0012"}) {
    EXPECT_TRUE(IsApplicationReference(good)) << good;
  }
  // Rejected are a zero sequence number, an impossible month, day, hour or minute, a three-digit
  // sequence, path pieces, hidden leftover names, lower-case separators, a space, and trailing
  // characters.
  for (const char* bad : {"", "20261213T061502Z-0000", "20261313T061502Z-0001", "20230229T000000Z-0001",
                          "20261213T246000Z-0001", "20261213T061502Z-0001/", "../20261213T061502Z-001",
                          "/20261213T061502Z-001", ".tmp-20261213T061502Z-0000-12", "20261213t061502z-0001",
                          "2026121 T061502Z-0001", "20261213T061502Z-0001x"}) {
    EXPECT_FALSE(IsApplicationReference(bad)) << bad;
  }
  // Only the timestamp part counts; the sequence number after the dash does not affect the time.
  EXPECT_EQ(ReferenceTime("19970309T140559Z-0002"),
            sys_days{year{1997} / 3 / 9} + hours{14} + minutes{5} + seconds{59});
}

TEST_F(InboxIndexTest, ListsEveryApplicationInArrivalOrderWithWhatItsFolderHolds) {
  MakeFixtureInbox(dir);
  std::string error;
  const std::vector<InboxEntry> entries = ListInbox(dir.string(), error);
  EXPECT_EQ(error, "");
  // The fixture's three folders come back sorted by reference, which is arrival order.
  ASSERT_EQ(entries.size(), 3u);

  const InboxEntry& artist = entries[0];
  EXPECT_EQ(artist.reference, "19970309T140559Z-0001");
  EXPECT_EQ(artist.folder, (dir / "19970309T140559Z-0001").string());
  EXPECT_EQ(artist.file, (dir / "19970309T140559Z-0001" / "na-kvr.app").string());
  EXPECT_EQ(artist.application.handle, "Ñandú");
  EXPECT_EQ(artist.samples, 3);
  EXPECT_EQ(artist.review.state, ReviewState::kAccepted);
  ASSERT_EQ(artist.review.history.size(), 2u);
  // A note's newline and quotes survive the trip through review.toml.
  EXPECT_EQ(artist.review.history[1].note, "Strong logos.\n\"Welcome\"!");
  EXPECT_EQ(artist.problem, "");

  EXPECT_EQ(entries[1].reference, "19970309T140559Z-0002");
  EXPECT_EQ(entries[1].application.kind, ApplicationKind::kBoard);
  EXPECT_EQ(entries[1].samples, 0);
  // A folder without a review record reads as new.
  EXPECT_EQ(entries[1].review.state, ReviewState::kNew);

  const InboxEntry& broken = entries[2];
  EXPECT_EQ(broken.arrival, sys_days{year{1997} / 3 / 10});
  EXPECT_FALSE(broken.application.parsed);
  // With an unparsable file, the abbreviation falls back to the file's name.
  EXPECT_EQ(broken.application.abbreviation, "zz");  // from the file's name
  EXPECT_EQ(broken.problem, "not an application file");

  std::string missing;
  // A missing inbox gives an empty list and an error that names the path.
  EXPECT_TRUE(ListInbox((dir / "none").string(), missing).empty());
  EXPECT_NE(missing.find("none"), std::string::npos) << missing;
}

TEST_F(InboxIndexTest, ReadsOneFolderByItsReferenceAndNothingElse) {
  MakeFixtureInbox(dir);
  std::string error;
  const std::optional<InboxEntry> board = ReadInboxEntry(dir.string(), "19970309T140559Z-0002", error);
  ASSERT_TRUE(board);
  EXPECT_EQ(board->application.abbreviation, "ss");
  // The link points at a real application folder but is still refused, as are absent, escaping,
  // non-reference and hidden names.
  fs::create_symlink(dir / "19970309T140559Z-0002", dir / "19970309T140559Z-0003");
  for (const char* reference : {"19970309T140559Z-0003", "19970309T140559Z-0009", "../19970309T140559Z-0002",
                                "notes", ".tmp-19970311T000000Z-0000-123"}) {
    // Cleared each time so an earlier message cannot satisfy the check.
    error.clear();
    EXPECT_FALSE(ReadInboxEntry(dir.string(), reference, error)) << reference;
    EXPECT_NE(error, "") << reference;
  }
}

TEST_F(InboxIndexTest, ADecisionIsWrittenWholeWithTheFoldersModesAndKeepsTheHistory) {
  const fs::path privateFolder = dir / "private", sharedFolder = dir / "shared";
  fs::create_directory(privateFolder);
  fs::create_directory(sharedFolder);
  // Set explicitly because create_directory's modes pass through the umask.
  chmod(privateFolder.c_str(), 0700);
  chmod(sharedFolder.c_str(), 0750);
  const auto at = sys_days{year{2026} / 12 / 13} + hours{6};
  for (const fs::path& folder : {privateFolder, sharedFolder}) {
    EXPECT_EQ(ReadReview(folder.string()).state, ReviewState::kNew);
    EXPECT_EQ(MarkReviewSeen(folder.string(), "ann", at), "");
    // Seeing an already seen record adds no step, so the history below holds two entries, not
    // three.
    EXPECT_EQ(MarkReviewSeen(folder.string(), "bob", at + hours{1}), "");  // already seen: no step
    EXPECT_EQ(WriteReviewStep(folder.string(), {ReviewState::kDeclined, "bob", at + hours{2}, "thin ☺ art"}), "");
    const ReviewRecord record = ReadReview(folder.string());
    EXPECT_EQ(record.fault, "");
    EXPECT_EQ(record.state, ReviewState::kDeclined);
    ASSERT_EQ(record.history.size(), 2u);
    EXPECT_EQ(record.history[0].state, ReviewState::kSeen);
    EXPECT_EQ(record.history[0].by, "ann");
    EXPECT_EQ(record.history[0].at, at);
    EXPECT_EQ(record.history[1].by, "bob");
    EXPECT_EQ(record.history[1].at, at + hours{2});
    EXPECT_EQ(record.history[1].note, "thin ☺ art");
    // A decided record stays decided when seen again.
    EXPECT_EQ(MarkReviewSeen(folder.string(), "cy", at + hours{3}), "");  // decided: stays so
    EXPECT_EQ(ReadReview(folder.string()).state, ReviewState::kDeclined);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left";
  }
  EXPECT_EQ(ModeOf(privateFolder / "review.toml"), 0600u);
  // The file's mode follows the folder's without execute bits: 0700 gives 0600, 0750 gives 0640.
  EXPECT_EQ(ModeOf(sharedFolder / "review.toml"), 0640u);

  // Root writing for a reviewer leaves the file the inbox owner's.
  if (geteuid() == 0) {
    const fs::path owned = dir / "owned";
    fs::create_directory(owned);
    // Only as root can the folder be given another owner; the record written there takes the
    // folder's owner and group.
    ASSERT_EQ(chown(owned.c_str(), 65534, 65534), 0);
    chmod(owned.c_str(), 0700);
    EXPECT_EQ(MarkReviewSeen(owned.string(), "root", at), "");
    struct stat status {};
    ASSERT_EQ(stat((owned / "review.toml").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
  }

  // A record that cannot be read is never replaced: its history would go.
  std::ofstream(privateFolder / "review.toml") << "state = [";
  // A record that cannot be parsed reports a fault. The write is refused and the bytes below are
  // left exactly as they were.
  EXPECT_NE(ReadReview(privateFolder.string()).fault, "");
  EXPECT_NE(WriteReviewStep(privateFolder.string(), {ReviewState::kAccepted, "dee", at, ""}), "");
  std::ifstream in(privateFolder / "review.toml");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "state = [");
}

}  // namespace
