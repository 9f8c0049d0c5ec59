// Runs program code on the headless platform and reads the screen back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/headless_platform.h"
#include "platform/keys.h"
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

// Screen reading: row 1-25, column 1-80.
uint8_t CharAt(const ScreenCells& cells, int row, int column);
uint8_t AttrAt(const ScreenCells& cells, int row, int column);
// The characters of columns first..last of a row as UTF-8.
std::string RowText(const ScreenCells& cells, int row, int first = 1, int last = 80);
// A whole screen as 25 lines of UTF-8, for failure messages.
std::string ScreenDump(const ScreenCells& cells);
