// The 80 x 25 colour text screen with its text position, cursor and current
// colour, the keyboard poll, the pauses and the two ways the program ends.
// The screen operations are pure state changes; the keyboard, the pauses and
// the ends go through the platform.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/platform.h"

// The screen as 4000 bytes, row after row: a code page 437 character byte
// and an attribute byte per cell.
using ScreenCells = std::array<uint8_t, kScreenBytes>;

inline constexpr int kWrapPendingColumn = 81;

struct TextConsole {
  ScreenCells cells{};
  int16_t foreground = 7;
  int16_t background = 0;
  int16_t row = 1;
  int16_t column = 1;  // 81: wrap pending, the next character starts a new row
  bool cursorVisible = true;   // the system's cursor, until the first draw
  bool cursorTakenOver = false;
};

// The one console of the run.
TextConsole& Console();
// Blank screen (7 on 0), position 1,1, colour 7 on 0, the system's cursor.
void ResetConsole();

// Colour numbers: foreground 0-31 (16-31 blink), background 0-15 (the low
// three bits reach the attribute). An omitted background keeps the current.
void SetColor(int foreground, std::optional<int> background = std::nullopt);
// Row 1-25, column 1-80, visibility 0 or 1; omitted parts stay as they are.
void Locate(std::optional<int> row, std::optional<int> column = std::nullopt,
            std::optional<int> cursorVisible = std::nullopt);
void PrintText(std::string_view text, bool lineEnd);
void ClearScreen();
int CursorColumn();
int CursorRow();
void PokeScreenByte(int offset, int value);

// The attribute byte of the current colour.
uint8_t CurrentAttribute();

// Keyboard and pauses.
std::string PollKey();
// Polls until a key comes and returns it.
std::string WaitForKey();
// As WaitForKey, with the screen's tap targets stated while it waits: a
// tap on one arrives as its keys. A wait without targets takes no taps.
std::string WaitForKeyOrTap(const TapTargets& targets);
void SleepSeconds(int seconds);
void SpinDelay(int count);
// Rings the bell, as the PC's speaker beeps.
void Beep();
// Shows the screen as it stands now (the program is about to wait).
void PresentFrame();

// Microseconds one SpinDelay step lasts: a page slide (80 x 5000 steps) takes
// about 0.4 s and a typed character's fade (2 x 4000) about 8 ms.
inline constexpr int64_t kSpinStepMicros = 1;
// One period of the PC's 18.2 Hz system timer: 65536 / 1193182 s.
inline constexpr int64_t kTimerTickNanos = 54925439;

[[noreturn]] void EndProgram();
// Reports the failure (screen/failure_table.h) and ends with its code.
[[noreturn]] void FailProgram(int code, std::source_location where = std::source_location::current());
