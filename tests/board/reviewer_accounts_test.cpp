/*
 * Tests the reviewer accounts file: writing hashed accounts, reading them back and checking
 * passwords by name. It also checks that names, passwords and files breaking the file's rules are
 * refused. A fixture gives each test its own scratch directory under /tmp and removes it
 * afterwards.
 */
#include "board/reviewer_accounts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

class ReviewerAccountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kvr-reviewers-XXXXXX";
    directory_ = mkdtemp(pattern);
    path_ = directory_ + "/reviewers";
  }
  void TearDown() override { std::system(("rm -rf '" + directory_ + "'").c_str()); }

  std::string directory_;
  std::string path_;
};

TEST_F(ReviewerAccountsTest, PasswordsAreStoredAsArgon2idAndCheckedAgainstTheirName) {
  const std::vector<ReviewerAccount> accounts = {{"ana", HashReviewerPassword("correct horse battery")},
                                                 {"bo", HashReviewerPassword("another good one")}};
  ASSERT_EQ(WriteReviewerAccounts(path_, accounts), "");
  struct stat status{};
  ASSERT_EQ(stat(path_.c_str(), &status), 0);
  // The file is readable and writable only by its owner, and writing leaves no ".new" file beside
  // it.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(access((path_ + ".new").c_str(), F_OK), -1);

  std::string error;
  const auto read = ReadReviewerAccounts(path_, error);
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(read->size(), 2u);
  EXPECT_TRUE(read->at(0).hash.starts_with("$argon2id$"));
  std::ifstream file(path_);
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  // Only the hash is stored, and no part of the password's text appears in the file.
  EXPECT_EQ(text.find("correct horse"), std::string::npos);

  EXPECT_TRUE(ReviewerPasswordMatches(*read, "ana", "correct horse battery"));
  EXPECT_FALSE(ReviewerPasswordMatches(*read, "ana", "another good one"));
  EXPECT_FALSE(ReviewerPasswordMatches(*read, "nobody", "correct horse battery"));
  // An unknown name, a wrong password or an empty password matches nothing.
  EXPECT_FALSE(ReviewerPasswordMatches(*read, "bo", ""));
}

TEST_F(ReviewerAccountsTest, AMissingFileHoldsNoAccountAndABadOneIsRefused) {
  std::string error;
  const auto none = ReadReviewerAccounts(path_, error);
  ASSERT_TRUE(none);
  // A missing file is not an error; it reads as holding no accounts.
  EXPECT_TRUE(none->empty());

  struct Case {
    std::string text;
    mode_t mode;
    std::string fault;
  };
  const Case cases[] = {
      {"ana:" + HashReviewerPassword("correct horse battery") + "\n", 0644, "other users may read"},
      {"ana:plaintext-password\n", 0600, ":1: not a reviewer's line"},
      {"\n../x:$argon2id$v=19$m=1,t=1,p=1$a$b\n", 0600, ":2: not a reviewer's line"},
  };
  for (const Case& c : cases) {
    std::ofstream(path_) << c.text;
    chmod(path_.c_str(), c.mode);
    // Cleared so that a message left by an earlier case cannot satisfy this case's check.
    error.clear();
    EXPECT_FALSE(ReadReviewerAccounts(path_, error)) << c.text;
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
  }
}

TEST(ReviewerNames, OnlyShortPlainNames) {
  // The 32-character name is accepted and the 33-character one is refused. Names that are empty,
  // contain uppercase letters, spaces, colons or slashes, or start with a dot or hyphen are
  // refused.
  for (const char* good : {"ana", "b0", "x.y-z_w", "12345678901234567890123456789012"}) EXPECT_TRUE(ValidReviewerName(good)) << good;
  for (const char* bad : {"", ".ana", "-x", "Ana", "a b", "a:b", "../x", "a/b", "123456789012345678901234567890123"}) {
    EXPECT_FALSE(ValidReviewerName(bad)) << bad;
  }
  // PasswordFault returns an empty string for an acceptable password and a message otherwise.
  EXPECT_NE(PasswordFault("short"), "");
  EXPECT_NE(PasswordFault(std::string(kMaxPassword + 1, 'x')), "");
  EXPECT_NE(PasswordFault("good length\nbut two lines"), "");
  EXPECT_EQ(PasswordFault("long enough password"), "");
}

TEST(ReviewerNames, TheDefaultFileLiesBesideTheInbox) {
  EXPECT_EQ(DefaultReviewerAccountsPath("/var/lib/kvr-app/inbox"), "/var/lib/kvr-app/reviewers");
  EXPECT_EQ(DefaultReviewerAccountsPath("/var/lib/kvr-app/inbox/"), "/var/lib/kvr-app/reviewers");
  // The file lies beside the inbox folder, and a trailing slash is ignored. A bare relative name
  // gives "./reviewers".
  EXPECT_EQ(DefaultReviewerAccountsPath("inbox"), "./reviewers");
}

}  // namespace
