// A session ended by force while its file is being written (a browser
// session killed when the server stops) must leave nothing in the inbox:
// while the bytes go out the file has no name, and no folder is made yet.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "output/inbox.h"

namespace {

namespace fs = std::filesystem;

fs::path inboxDirectory;
std::vector<std::string> seenWhileWriting;

ssize_t WriteWhileLooking(int fd, const void* data, size_t size) {
  for (const auto& entry : fs::recursive_directory_iterator(inboxDirectory)) {
    seenWhileWriting.push_back(entry.path().lexically_relative(inboxDirectory).string());
  }
  return ::write(fd, data, size);
}

TEST(InboxUnnamedWrite, NothingIsInTheInboxUntilTheFileIsWhole) {
  std::string pattern = (fs::temp_directory_path() / "kvr-inbox-unnamed-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  inboxDirectory = pattern;
  seenWhileWriting.clear();
  const auto path = WriteIntoInbox(InboxSetting{inboxDirectory.string(), std::nullopt}, "ab-kvr.app", "whole\r\n",
                                   std::chrono::system_clock::now(), WriteWhileLooking);
  EXPECT_TRUE(std::holds_alternative<std::string>(path));

  EXPECT_TRUE(seenWhileWriting.empty()) << seenWhileWriting.front();
  std::vector<std::string> after;
  for (const auto& entry : fs::recursive_directory_iterator(inboxDirectory)) {
    if (!entry.is_directory()) after.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(after, std::vector<std::string>{"ab-kvr.app"});
  fs::remove_all(inboxDirectory);
}

}  // namespace
