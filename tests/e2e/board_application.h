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

// The file the program's own writer makes of a board application with this
// handle and abbreviation (UTF-8, as typed); its date line is now's.
std::string ExpectedBoardFile(std::string_view handle, std::string_view abbreviation);
// The text with its date line replaced by the one in `dated`, if that one
// has the date line's form; empty if it has not.
std::string WithDateLineOf(const std::string& text, const std::string& dated);

// From the main menu: picks the board application, types the handle and
// the abbreviation on page 1 and pages through with PgDn until the form is
// complete. False when a screen did not come in time. The caller is a
// pseudo-terminal session or a telnet caller: anything that sends keys
// (Send), reads the screen (WaitForText) and waits for quiet (Settle).
template <class Caller>
bool TypeBoardApplication(Caller& caller, std::string_view handle, std::string_view abbreviation,
                          int timeoutMs = 15000) {
  if (!caller.WaitForText("board application", timeoutMs)) return false;
  caller.Settle();
  caller.Send(ptykeys::kDown);
  caller.Send(ptykeys::kEnter);
  if (!caller.WaitForText("SysOp General Info", timeoutMs)) return false;
  caller.Settle();
  caller.Send(handle);
  caller.Send(ptykeys::kEnter);
  caller.Send(abbreviation);
  caller.Send(ptykeys::kEnter);
  caller.Settle();
  for (int page = 1; page <= 4; ++page) {
    caller.Send(ptykeys::kPgDn);
    caller.Settle(300, timeoutMs);
  }
  return true;
}
