#include "shell/main_loop.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <regex>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "form/form_navigation.h"
#include "support/headless_run.h"

namespace {

namespace fs = std::filesystem;

// Keeps what the main loop hands the front.
struct DeliveryPlatform : HeadlessPlatform {
  void Deliver(const StoredApplication& stored) override { delivered.push_back(stored); }
  void DeliverUnstored(const StoredApplication& copy) override { unstored.push_back(copy); }
  std::vector<StoredApplication> delivered;
  std::vector<StoredApplication> unstored;
};

std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

std::string ReadFileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ssize_t DiskFullWrite(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}

// A board application completed from the main menu with every field empty
// but the abbreviation, "AB", run in a fresh current directory.
class CompletedBoardForm : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kvr-main-loop-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(home);
    fs::remove_all(dir);
  }
  HeadlessOutcome Run(DeliveryPlatform& platform, Session& session, const WriterCalls& calls = {}) {
    platform.Press(keys::kDown);
    platform.Press(keys::kEnter);
    platform.Press(keys::kDown);
    platform.Press("A");
    platform.Press("B");
    for (int page = 0; page < 4; ++page) platform.Press(keys::kPgDn);
    platform.Press(keys::kEnter);  // the two pages of the closing screens
    platform.Press(keys::kEnter);
    return RunHeadless(platform, [&] { RunMainLoop(session, calls); });
  }

  fs::path home = fs::current_path();
  fs::path dir;
};

TEST_F(CompletedBoardForm, IsStoredHandedToTheFrontAndRecorded) {
  DeliveryPlatform platform;
  Session session;
  const HeadlessOutcome outcome = Run(platform, session);
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.status, 0);
  ASSERT_TRUE(session.stored.has_value());
  EXPECT_EQ(session.stored->fileName, "ab-kvr.app");
  EXPECT_EQ(session.stored->inboxPath, "");
  ASSERT_EQ(platform.delivered.size(), 1u);
  EXPECT_EQ(platform.delivered[0].bytes, session.stored->bytes);
  EXPECT_EQ(fs::file_size(dir / "ab-kvr.app"), session.stored->bytes.size());
  EXPECT_EQ(RowText(platform.lastFrame.cells, 12, 1, 35), "Read the APP file for more details.");
}

TEST_F(CompletedBoardForm, GoesIntoTheSessionsInbox) {
  DeliveryPlatform platform;
  Session session;
  session.inbox = InboxSetting{dir.string(), std::nullopt};
  ASSERT_TRUE(Run(platform, session).ended);
  ASSERT_TRUE(session.stored.has_value());
  EXPECT_TRUE(session.stored->inboxPath.ends_with("/ab-kvr.app")) << session.stored->inboxPath;
  EXPECT_TRUE(fs::is_regular_file(dir / session.stored->inboxPath));
  ASSERT_EQ(platform.delivered.size(), 1u);
  EXPECT_EQ(platform.delivered[0].inboxPath, session.stored->inboxPath);
}

// The group's details from the configuration reach the file and the
// closing screens; an application in an inbox is told its reference on the
// second page's last lines, with where the samples go.
TEST_F(CompletedBoardForm, NamesTheGroupsAddressesAndTheReference) {
  struct Case {
    const char* name;
    std::string publicUrl;
    std::string lastLines[2];  // rows 18 and 19
    std::string code{};        // the one-time code for the samples, where one is made
  };
  const Case cases[] = {
      {"WithoutPublicUrl", "", {" Quote it when you e-mail your samples to join@demo.example.", ""}},
      {"WithPublicUrl",
       "https://apply.demo.example/",
       {" Quote it when you e-mail your samples to join@demo.example,", " or send them at https://apply.demo.example/"}},
      {"WithACodeForTheSamples",
       "https://apply.demo.example/",
       {" Quote it when you e-mail your samples to join@demo.example,",
        " or upload them with the code K7Q4-M2XD at https://apply.demo.example/samples"},
       "K7Q4-M2XD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeliveryPlatform platform;
    ScreenCells secondPage{};
    platform.onPresent = [&](const Frame& frame) {
      if (RowText(frame.cells, 20, 1, 14) == "Press enter..." && RowText(frame.cells, 9, 1, 16) == " After creating ") {
        secondPage = frame.cells;
      }
    };
    Session session;
    session.group = {"join@demo.example", "boss@demo.example", "crew@demo.example", c.publicUrl};
    session.inbox = InboxSetting{dir.string(), std::nullopt};
    std::string codedReference;
    if (!c.code.empty()) {
      session.sampleCode = [&](const std::string& reference) {
        codedReference = reference;
        return c.code;
      };
    }
    ASSERT_TRUE(Run(platform, session).ended);
    ASSERT_TRUE(session.stored.has_value());
    if (!c.code.empty()) {
      EXPECT_EQ(codedReference + "/", session.stored->inboxPath.substr(0, codedReference.size() + 1));
    }
    const std::string& bytes = session.stored->bytes;
    for (const char* line : {"        join@demo.example (preferred)\r\n", "        boss@demo.example or to\r\n",
                             "        crew@demo.example\r\n"}) {
      EXPECT_NE(bytes.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(bytes.find("kolvar.example"), std::string::npos);
    const std::string reference = session.stored->inboxPath.substr(0, session.stored->inboxPath.find('/'));
    EXPECT_TRUE(std::regex_match(reference, std::regex(R"(\d{8}T\d{6}Z-\d{4})"))) << reference;
    EXPECT_EQ(RowText(secondPage, 11), Padded("         ->  join@demo.example  <-"));
    EXPECT_EQ(RowText(secondPage, 16), std::string(80, ' '));
    EXPECT_EQ(RowText(secondPage, 17), Padded(" Your application arrived. Its reference is " + reference + "."));
    EXPECT_EQ(RowText(secondPage, 18), Padded(c.lastLines[0]));
    EXPECT_EQ(RowText(secondPage, 19), Padded(c.lastLines[1]));
    EXPECT_EQ(RowText(platform.lastFrame.cells, 10, 1, 32), "to send it to join@demo.example.");
    fs::remove_all(dir / reference);
  }
}

// A file kept in the output directory has no reference: the second page's
// last lines stay blank.
TEST_F(CompletedBoardForm, ALocalFileHasNoReference) {
  DeliveryPlatform platform;
  std::string rows;
  platform.onPresent = [&](const Frame& frame) {
    if (RowText(frame.cells, 20, 1, 14) == "Press enter...") rows = RowText(frame.cells, 16) + RowText(frame.cells, 17) +
                                                                   RowText(frame.cells, 18) + RowText(frame.cells, 19);
  };
  Session session;
  ASSERT_TRUE(Run(platform, session).ended);
  EXPECT_EQ(rows, std::string(4 * 80, ' '));
}

// A write that fails ends on the failure report: nothing is stored or left
// on disk and no closing screen runs; the front is offered the unstored
// copy, and the session keeps the reason for its log line.
TEST_F(CompletedBoardForm, AFailedWriteEndsOnTheFailureReport) {
  for (const bool inbox : {false, true}) {
    SCOPED_TRACE(inbox ? "inbox" : "local");
    DeliveryPlatform platform;
    Session session;
    if (inbox) session.inbox = InboxSetting{dir.string(), std::nullopt};
    const HeadlessOutcome outcome = Run(platform, session, WriterCalls{std::chrono::system_clock::now, DiskFullWrite});
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.status, 61);
    const std::string screen = ScreenDump(platform.lastFrame.cells);
    EXPECT_NE(screen.find("Disk full in module KVR-APP2 at address "), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Finished!"), std::string::npos) << screen;
    EXPECT_FALSE(session.stored.has_value());
    EXPECT_TRUE(platform.delivered.empty());
    ASSERT_EQ(platform.unstored.size(), 1u);
    EXPECT_EQ(platform.unstored[0].fileName, "ab-kvr.app");
    EXPECT_NE(platform.unstored[0].bytes.find("\r\n  2-letter abbrev: AB\r\n"), std::string::npos);
    EXPECT_EQ(platform.unstored[0].inboxPath, "");
    EXPECT_EQ(session.failure, "disk-full");
    EXPECT_TRUE(fs::is_empty(dir));
  }
}

// Leaving the last page with an abbreviation that cannot name the file
// neither writes nor ends: the focus goes back to the abbreviation with a
// line on row 25, and everything typed stays. A good abbreviation then
// finishes the form and writes the file with every answer.
TEST_F(CompletedBoardForm, AnAbbreviationThatCannotNameTheFileIsAskedForAgain) {
  for (const bool byEnter : {false, true}) {
    SCOPED_TRACE(byEnter ? "Enter on the last field" : "PgDn on the last page");
    DeliveryPlatform platform;
    platform.Press(keys::kDown);
    platform.Press(keys::kEnter);
    for (const char* key : {"T", "a", "l", keys::kEnter.c_str(), " ", " "}) platform.Press(key);  // blanks only
    for (int page = 0; page < 3; ++page) platform.Press(keys::kPgDn);
    for (const char* key : {"b", "y", "e"}) platform.Press(key);
    if (byEnter) {
      for (int row = 3; row <= 13; ++row) platform.Press(keys::kEnter);
    } else {
      platform.Press(keys::kPgDn);
    }
    int heldFrames = 0;
    bool clearedByTyping = false;
    platform.onPresent = [&](const Frame& frame) {
      const bool notice = RowText(frame.cells, 25, 2, 1 + static_cast<int>(kFileStemNotice.size())) == kFileStemNotice;
      if (notice) {
        ++heldFrames;
        EXPECT_EQ(RowText(frame.cells, 8, 1, 8), "Page 1/4");
        EXPECT_EQ(RowText(frame.cells, 11, 19, 22), "[  ]");
        EXPECT_EQ(frame.cursorRow, 11);
        EXPECT_EQ(frame.cursorColumn, 22);
      }
      if (heldFrames > 0 && !notice && RowText(frame.cells, 11, 19, 22) == "[A.]") clearedByTyping = true;
    };
    // Later, once the form has waited: the blanks give way to "AB".
    int64_t at = 100'000'000;
    for (const char* key : {keys::kBackspace.c_str(), keys::kBackspace.c_str(), "A", "B"}) {
      platform.PressAt(at += 1'000'000, key);
    }
    for (int page = 0; page < 4; ++page) platform.PressAt(at += 1'000'000, keys::kPgDn);
    platform.PressAt(at += 1'000'000, keys::kEnter);  // the two pages of the closing screens
    platform.PressAt(at += 100'000'000, keys::kEnter);
    Session session;
    const HeadlessOutcome outcome = RunHeadless(platform, [&] { RunMainLoop(session); });
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(heldFrames, 1);
    EXPECT_TRUE(clearedByTyping);
    ASSERT_TRUE(session.stored.has_value());
    EXPECT_EQ(session.stored->fileName, "ab-kvr.app");
    const std::string text = ReadFileText(dir / "ab-kvr.app");
    EXPECT_NE(text.find("\r\n      Your handle: Tal\r\n  2-letter abbrev: AB\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("bye"), std::string::npos) << text;
    fs::remove(dir / "ab-kvr.app");
  }
}

}  // namespace
