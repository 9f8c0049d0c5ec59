/*
 * Tests the staff's view of an inbox. ListInbox reads the fixture inbox into entries, and
 * InboxTable lays them out as a fixed-width table. ReadInboxEntry and ApplicationSheet show one
 * application in detail, and StaffCharsetFor with InStaffCharset choose and apply the character
 * set of the staff's terminal. The fixture sets TZ to UTC, so the times shown from folder stamps
 * are fixed, and restores the caller's TZ afterwards.
 */
#include "output/staff_listing.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "support/fixture_inbox.h"

namespace {

namespace fs = std::filesystem;

// The fixture inbox, read in UTC so that the local times are known.
class StaffListingTest : public ::testing::Test {
 protected:
  // The inbox is filled before any test reads it. TZ is kept as an optional because being unset
  // differs from being empty, and tzset must follow setenv for the C time functions to see the
  // change.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kvr-staff-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    MakeFixtureInbox(dir);
    const char* tz = std::getenv("TZ");
    savedTz = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // Puts TZ back exactly as found: unset again if it was unset, rather than set to empty.
  void TearDown() override {
    if (savedTz) {
      setenv("TZ", savedTz->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    fs::remove_all(dir);
  }
  fs::path dir;
  std::optional<std::string> savedTz;
};

// A file that does not parse still gets a row, with kind "unknown" and blank fields, and a line
// after the table names its reference and the reason. Several e-mail addresses share one cell,
// separated by commas.
TEST_F(StaffListingTest, TheTableHasARowForEachApplicationAndSaysWhichDidNotParse) {
  std::string error;
  EXPECT_EQ(InboxTable(ListInbox(dir.string(), error)),
            "TIME              REFERENCE              KIND             HANDLE     ABBR  E-MAIL                       "
            "           SAMPLES  STATE\n"
            "1997-03-09 14:05  19970309T140559Z-0001  artist ansi,vga  Ñandú      NA    nandu@example.org, "
            "nandu@board.example  3        accepted\n"
            "1997-03-09 14:05  19970309T140559Z-0002  board            Sysop Sam  ss    sam@bbs.example              "
            "           0        new\n"
            "1997-03-10 00:00  19970310T000000Z-0001  unknown                     zz                                 "
            "           0        new\n"
            "19970310T000000Z-0001: not an application file\n");
  // An empty list gives a single sentence instead of a header with no rows.
  EXPECT_EQ(InboxTable({}), "No applications.\n");
}

TEST_F(StaffListingTest, TheSheetGivesTheFactsTheHistoryAndTheFormsPages) {
  std::string error;
  // Looks up one folder by its reference. The error out-parameter is filled only on failure, which
  // the ASSERT guards.
  const std::optional<InboxEntry> artist = ReadInboxEntry(dir.string(), "19970309T140559Z-0001", error);
  ASSERT_TRUE(artist);
  const std::string sheet = ApplicationSheet(*artist, ReadApplicationBytes(artist->file, error));
  const std::string folder = (dir / "19970309T140559Z-0001").string();
  // Arrived comes from the folder stamp, shown with +0000 under the fixed TZ. Each history entry
  // is indented under State, and a note spanning lines is indented further, line by line.
  EXPECT_TRUE(sheet.starts_with("Reference   19970309T140559Z-0001\n"
                                "Arrived     1997-03-09 14:05:59 +0000\n"
                                "Kind        artist ansi,vga\n"
                                "Handle      Ñandú\n"
                                "Abbrev      NA\n"
                                "Real name   Núñez Ramírez\n"
                                "E-mail      nandu@example.org, nandu@board.example\n"
                                "Samples     3 in " + folder + "/samples\n"
                                "State       accepted\n"
                                "            1997-03-09 15:05  seen by talbrisk\n"
                                "            1997-03-09 16:05  accepted by talbrisk:\n"
                                "              Strong logos.\n"
                                "              \"Welcome\"!\n"
                                "File        " + folder + "/na-kvr.app\n"
                                "\n"
                                " ┌-─-─---∙─"))
      << sheet;
  // Every page of the form, and none of the instructions after it.
  for (const char* page : {"| General Info ", "| Scene Information ", "| Ansi Art Information ",
                           "| Vga Art Information ", "| Final Comments ", "      Your handle: Ñandú\n"}) {
    EXPECT_NE(sheet.find(page), std::string::npos) << page;
  }
  // The sheet stops at the end of the form's pages, so the instructions that follow in the file
  // must not appear.
  EXPECT_EQ(sheet.find("Final Considerations"), std::string::npos);

  // A file that is no form is shown whole, with why.
  const std::optional<InboxEntry> broken = ReadInboxEntry(dir.string(), "19970310T000000Z-0001", error);
  ASSERT_TRUE(broken);
  // For a file that is no form, the sheet shows a Problem line with the reason, a blank line, then
  // the file's text as it is.
  const std::string brokenSheet = ApplicationSheet(*broken, ReadApplicationBytes(broken->file, error));
  EXPECT_NE(brokenSheet.find("Problem     not an application file\n\nThis is not\nan application form.\n"),
            std::string::npos)
      << brokenSheet;
}

// An explicit OutputCharset wins over the locale's name. Otherwise "UTF-8" and "utf8" give UTF-8,
// "IBM437" gives CP437, and the other names tested fall back to ASCII.
TEST(StaffCharset, FollowsTheLocaleOrCharsetAndNothingMovesTheCursor) {
  EXPECT_EQ(StaffCharsetFor(std::nullopt, "UTF-8"), StaffCharset::kUtf8);
  EXPECT_EQ(StaffCharsetFor(std::nullopt, "utf8"), StaffCharset::kUtf8);
  EXPECT_EQ(StaffCharsetFor(std::nullopt, "IBM437"), StaffCharset::kCp437);
  EXPECT_EQ(StaffCharsetFor(std::nullopt, "ANSI_X3.4-1968"), StaffCharset::kAscii);
  EXPECT_EQ(StaffCharsetFor(std::nullopt, "ISO-8859-15"), StaffCharset::kAscii);
  EXPECT_EQ(StaffCharsetFor(OutputCharset::kCp437, "UTF-8"), StaffCharset::kCp437);
  EXPECT_EQ(StaffCharsetFor(OutputCharset::kUtf8, "ISO-8859-15"), StaffCharset::kUtf8);

  struct Case {
    std::string utf8;
    std::string asUtf8, asCp437, asAscii;
  };
  // Line feed passes in every set. Escape, CR, tab, DEL and the C1 control all become "?", so
  // nothing shown can move the cursor. A character the set lacks becomes "?", such as € in CP437,
  // while ASCII approximates: Ñ gives N and ┌─┐ gives +-+.
  const Case cases[] = {
      {"Ñandú ½ ┌─┐ █ ∙", "Ñandú ½ ┌─┐ █ ∙", "\xa5" "and\xa3 \xab \xda\xc4\xbf \xdb \xf9", "Nandu 1/2 +-+ # ."},
      {"line\nnext", "line\nnext", "line\nnext", "line\nnext"},
      {"esc\x1b[2J\r\t\x7f", "esc?[2J???", "esc?[2J???", "esc?[2J???"},
      {"c1\xc2\x9b☺€", "c1?☺€", "c1???", "c1???"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InStaffCharset(c.utf8, StaffCharset::kUtf8), c.asUtf8) << c.utf8;
    EXPECT_EQ(InStaffCharset(c.utf8, StaffCharset::kCp437), c.asCp437) << c.utf8;
    EXPECT_EQ(InStaffCharset(c.utf8, StaffCharset::kAscii), c.asAscii) << c.utf8;
  }
}

}  // namespace
