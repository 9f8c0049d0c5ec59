// Runs program code on the headless platform and reads the screen back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/headless_platform.h"
#include "screen/text_console.h"

struct HeadlessOutcome {
  bool ended = false;          // the program ended through EndProgram or FailProgram
  int status = 0;              // its exit status
  bool keysExhausted = false;  // it waited for a key the script did not have
};

// Resets the console, the virtual VGA and the saved palette, makes the
// platform active and runs body until the program ends or waits for a key
// that the script does not have.
HeadlessOutcome RunHeadless(HeadlessPlatform& platform, const std::function<void()>& body);

// Runs body on the platform already active, without resetting anything,
// until the program ends or waits for a key the script does not have.
HeadlessOutcome RunProgramCode(const std::function<void()>& body);

// Key texts of the key table.
namespace keys {
inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";
inline const std::string kBackspace = "\b";
inline const std::string kTab = "\t";
inline const std::string kHome = std::string("\0G", 2);
inline const std::string kUp = std::string("\0H", 2);
inline const std::string kPgUp = std::string("\0I", 2);
inline const std::string kLeft = std::string("\0K", 2);
inline const std::string kRight = std::string("\0M", 2);
inline const std::string kEnd = std::string("\0O", 2);
inline const std::string kDown = std::string("\0P", 2);
inline const std::string kPgDn = std::string("\0Q", 2);
inline const std::string kIns = std::string("\0R", 2);
inline const std::string kDel = std::string("\0S", 2);
inline const std::string kF1 = std::string("\0;", 2);
inline const std::string kShiftTab = std::string("\0\x0F", 2);
}  // namespace keys

// Screen reading: row 1-25, column 1-80.
uint8_t CharAt(const ScreenCells& cells, int row, int column);
uint8_t AttrAt(const ScreenCells& cells, int row, int column);
// The characters of columns first..last of a row as UTF-8.
std::string RowText(const ScreenCells& cells, int row, int first = 1, int last = 80);
// A whole screen as 25 lines of UTF-8, for failure messages.
std::string ScreenDump(const ScreenCells& cells);
