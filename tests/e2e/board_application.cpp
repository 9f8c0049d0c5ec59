/*
 * Helpers for the end-to-end tests: a scratch directory removed with its contents when it goes,
 * whole-file reads, a sorted directory listing, and the board form's application file for a given
 * handle and abbreviation. WithDateLineOf lets a test compare expected text with a file written at
 * another moment.
 */
#include "e2e/board_application.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>

#include "form/form_model.h"
#include "output/application_file.h"
#include "output/application_text.h"
#include "platform/cp437.h"

namespace fs = std::filesystem;

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (fs::temp_directory_path() / "kvr-app-e2e-XXXXXX").string();
  // mkdtemp fills in the X's in place; if it fails, path stays empty and the destructor removes
  // nothing.
  if (mkdtemp(pattern.data()) != nullptr) path = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  if (!path.empty()) fs::remove_all(path, ignored);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> FileNames(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ExpectedBoardFile(std::string_view handle, std::string_view abbreviation) {
  FormModel model = BuildBoardForm();
  model.answer[1][1] = Utf8ToCp437(handle);
  model.answer[1][2] = Utf8ToCp437(abbreviation);
  return ApplicationFileText(model, FileStem(model), GroupDetails{}, std::chrono::system_clock::now());
}

// Puts the date and time line found in dated in place of text's own date line; it returns an empty
// string if either has none. The pattern requires exactly 46 spaces between the date and the time.
std::string WithDateLineOf(const std::string& text, const std::string& dated) {
  static const std::regex kDateLine("\r\n Date: \\d\\d-\\d\\d-\\d{4} {46}Time: \\d\\d:\\d\\d:\\d\\d\r\n");
  std::smatch found;
  if (!std::regex_search(dated, found, kDateLine)) return {};
  const size_t at = text.find("\r\n Date: ");
  if (at == std::string::npos) return {};
  // The search starts past the line's leading CR LF so that it finds the line's end, not its
  // start.
  const size_t end = text.find("\r\n", at + 2);
  return text.substr(0, at) + found.str() + text.substr(end + 2);
}
