// The ready drop file the README and the manual page give sysops: the same
// lines in the README's file, its printf command and the page, and a file
// the program reads as a telnet caller on descriptor 0.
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
std::vector<std::string> ReadmeBlockAfter(const std::vector<std::string>& readme, const std::string& marker) {
  std::vector<std::string> block;
  size_t at = 0;
  while (at < readme.size() && readme[at].find(marker) == std::string::npos) ++at;
  while (at < readme.size() && readme[at].rfind("    ", 0) != 0) ++at;
  for (; at < readme.size() && readme[at].rfind("    ", 0) == 0; ++at) block.push_back(readme[at].substr(4));
  return block;
}

// The words of the README's printf command after its format, as the shell
// splits them (single quotes only).
std::vector<std::string> PrintfWords(const std::vector<std::string>& readme) {
  const std::string command = "printf '%s\\r\\n' ";
  for (const std::string& line : readme) {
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

TEST(DropFileExample, TheReadmeAndThePageGiveOneFileThatReadsAsATelnetCaller) {
  const std::vector<std::string> readme = Lines(KVR_README_PATH);
  const std::vector<std::string> file = ReadmeBlockAfter(readme, "A drop file to try the door with");
  ASSERT_EQ(file.size(), 11u);
  EXPECT_EQ(PrintfWords(readme), file);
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
