// The ready drop file the hosting guide and the manual page give sysops: the
// same lines in the guide's file, its printf command and the page, and a
// file the program reads as a telnet caller on descriptor 0.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "door/door_file.h"

namespace {

std::vector<std::string> Lines(const char* path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The indented block that follows the first line holding the marker.
std::vector<std::string> GuideBlockAfter(const std::vector<std::string>& guide, const std::string& marker) {
  std::vector<std::string> block;
  size_t at = 0;
  while (at < guide.size() && guide[at].find(marker) == std::string::npos) ++at;
  while (at < guide.size() && guide[at].rfind("    ", 0) != 0) ++at;
  for (; at < guide.size() && guide[at].rfind("    ", 0) == 0; ++at) block.push_back(guide[at].substr(4));
  return block;
}

// The words of the guide's printf command after its format, as the shell
// splits them (single quotes only).
std::vector<std::string> PrintfWords(const std::vector<std::string>& guide) {
  const std::string command = "printf '%s\\r\\n' ";
  for (const std::string& line : guide) {
    const size_t at = line.find(command);
    if (at == std::string::npos) continue;
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (size_t i = at + command.size(); i < line.size() && (quoted || line[i] != '>'); ++i) {
      const char c = line[i];
      if (c == '\'') {
        quoted = !quoted;
        inWord = true;
      } else if (c == ' ' && !quoted) {
        if (inWord) words.push_back(word);
        word.clear();
        inWord = false;
      } else {
        word += c;
        inWord = true;
      }
    }
    if (inWord) words.push_back(word);
    return words;
  }
  return {};
}

// The manual page's example block under its drop file heading.
std::vector<std::string> PageBlock(const std::vector<std::string>& page) {
  std::vector<std::string> block;
  size_t at = 0;
  while (at < page.size() && page[at] != ".SS The DOOR32.SYS drop file") ++at;
  while (at < page.size() && page[at] != ".EX") ++at;
  for (++at; at < page.size() && page[at] != ".EE"; ++at) block.push_back(page[at]);
  return block;
}

TEST(DropFileExample, TheHostingGuideAndThePageGiveOneFileThatReadsAsATelnetCaller) {
  const std::vector<std::string> guide = Lines(KVR_HOSTING_DOC_PATH);
  const std::vector<std::string> file = GuideBlockAfter(guide, "A drop file to try the door with");
  ASSERT_EQ(file.size(), 11u);
  EXPECT_EQ(PrintfWords(guide), file);
  EXPECT_EQ(PageBlock(Lines(KVR_MAN_PAGE_PATH)), file);

  std::string text;
  for (const std::string& line : file) text += line + "\r\n";
  DoorInfo info;
  std::string error;
  ASSERT_TRUE(ParseDoorFile(text, "DOOR32.SYS", info, error)) << error;
  EXPECT_EQ(info.commType, kDoorCommTelnet);
  EXPECT_EQ(info.commHandle, 0) << "where socat puts the connection";
  EXPECT_EQ(info.minutesLeft, 60);
  EXPECT_EQ(info.emulation, kDoorEmulationAnsi);
  EXPECT_EQ(info.handle, "Tess");
  EXPECT_EQ(info.nodeNumber, 1);
}

}  // namespace
