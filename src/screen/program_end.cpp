// The two ways the program ends: the normal end and the failure report.
#include <cstdio>
#include <string>

#include "screen/failure_table.h"
#include "screen/text_console.h"

namespace {

// The report names the failing call site: a hash of its source file, then
// its line, as segment:offset.
std::string Location(const std::source_location& where) {
  uint32_t hash = 2166136261u;
  for (const char* p = where.file_name(); *p != '\0'; ++p) hash = (hash ^ static_cast<uint8_t>(*p)) * 16777619u;
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>((hash ^ (hash >> 16)) & 0xFFFF),
                static_cast<unsigned>(where.line() & 0xFFFF));
  return text;
}

constexpr int64_t kFailurePauseMicros = 500000;

}  // namespace

void EndProgram() {
  PresentFrame();
  ExitProcess(0);
}

void FailProgram(int code, std::source_location where) {
  Platform& platform = ActivePlatform();
  if (Console().column != 1) PrintText("", true);  // start on a fresh line
  std::string report(FailureMessage(code));
  report += " in module KVR-APP2 at address " + Location(where);
  PrintText(report, true);
  if (platform.IsInteractive()) {
    PrintText("", true);
    PrintText("Hit any key to return to system", false);
    PresentFrame();
    platform.WaitUntil(platform.NowMicros() + kFailurePauseMicros, false);
    platform.DiscardKeys();
    while (PollKey().empty()) {
    }
    PrintText("", true);
  }
  PresentFrame();
  // A failure is never reported as success: the status is the failure code.
  ExitProcess(code > 0 && code < 126 ? code : 1);
}
