/*
 * Runs program code with no real terminal. RunHeadless clears the console, VGA and palette state
 * before activating the platform. RunProgramCode turns the headless platform's end and out-of-keys
 * exceptions into a HeadlessOutcome. The readers index an 80-column buffer of character and
 * attribute byte pairs.
 */
#include "support/headless_run.h"

#include "platform/cp437.h"
#include "platform/vga.h"
#include "screen/palette_fader.h"

HeadlessOutcome RunHeadless(HeadlessPlatform& platform, const std::function<void()>& body) {
  ResetConsole();
  ResetVirtualVga();
  ResetSavedPalette();
  SetActivePlatform(&platform);
  return RunProgramCode(body);
}

HeadlessOutcome RunProgramCode(const std::function<void()>& body) {
  HeadlessOutcome outcome;
  try {
    body();
  } catch (const HeadlessProgramEnded& end) {
    outcome.ended = true;
    outcome.status = end.status;
  } catch (const HeadlessKeysExhausted&) {
    outcome.keysExhausted = true;
  }
  return outcome;
}

uint8_t CharAt(const ScreenCells& cells, int row, int column) {
  // Example: row 2 column 3 is byte 2*(80+2) = 164, and its attribute is byte 165.
  return cells[2 * (80 * (row - 1) + (column - 1))];
}

uint8_t AttrAt(const ScreenCells& cells, int row, int column) {
  return cells[2 * (80 * (row - 1) + (column - 1)) + 1];
}

std::string RowText(const ScreenCells& cells, int row, int first, int last) {
  std::string bytes;
  for (int column = first; column <= last; ++column) bytes += static_cast<char>(CharAt(cells, row, column));
  return Cp437ToUtf8(bytes);
}

std::string ScreenDump(const ScreenCells& cells) {
  std::string dump;
  for (int row = 1; row <= 25; ++row) dump += RowText(cells, row) + "\n";
  return dump;
}
