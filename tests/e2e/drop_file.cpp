/*
 * Builds a DOOR32.SYS drop file's text from the four values a test varies and writes it into a
 * directory; DropFileText fixes the other lines, and WriteDropFile writes that text unchanged.
 */
#include "e2e/drop_file.h"

#include <fstream>

std::string DropFileText(const DropFileLines& lines) {
  const std::string values[] = {
      std::to_string(lines.commType),    std::to_string(lines.handle), "38400", "Test Board", "7",
      "Tess Caller",                     "Tess",                        "30",    std::to_string(lines.minutesLeft),
      std::to_string(lines.emulation), "1",
  };
  std::string text;
  for (const std::string& value : values) text += value + "\r\n";
  return text;
}

std::filesystem::path WriteDropFile(const std::filesystem::path& directory, const DropFileLines& lines) {
  const std::filesystem::path path = directory / "DOOR32.SYS";
  // Binary mode keeps each CR LF as written, and the temporary stream is closed before the path is
  // returned.
  std::ofstream(path, std::ios::binary) << DropFileText(lines);
  return path;
}
