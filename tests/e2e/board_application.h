// Typing a whole board application into the real program, and the scratch
// directories its file is written into.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/pty_session.h"

// A new directory in the system's temporary directory, removed with all it
// holds; path is empty if it could not be made.
struct ScratchDirectory {
  std::filesystem::path path;
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
};

std::string ReadFile(const std::filesystem::path& path);
// The names in a directory, sorted.
std::vector<std::string> FileNames(const std::filesystem::path& directory);

// From the main menu: picks the board application, types the handle and
// the abbreviation on page 1 and pages through with PgDn until the form is
// complete. False when a screen did not come in time.
bool TypeBoardApplication(PtySession& session, std::string_view handle, std::string_view abbreviation,
                          int timeoutMs = 15000);
