// The stand-in for the PC hardware the program was made for: a clock, the
// keyboard queue, the display and the way out of the process. Each front
// implements it: the VT terminal (src/terminal/, which a door's caller
// reaches through its link), the browser session (src/web/) and the
// headless one for tests. Above this boundary the screens and the forms
// are pure logic; the application's storage (src/output/) writes its files,
// and the fronts do the rest of the I/O.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/session_end.h"
#include "platform/stored_application.h"
#include "platform/tap_targets.h"

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenBytes = kScreenRows * kScreenColumns * 2;

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// One picture of the text screen as the display should show it now: the
// cells, the cursor and the 16 text colours as the palette makes them look.
struct Frame {
  std::array<uint8_t, kScreenBytes> cells{};
  int cursorRow = 1;     // 1..25
  int cursorColumn = 1;  // 1..80
  bool cursorVisible = false;
  std::array<Rgb, 16> colours{};
  friend bool operator==(const Frame&, const Frame&) = default;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Monotonic time in microseconds.
  virtual int64_t NowMicros() = 0;

  // Takes the oldest waiting key, already in the key table's form (one byte,
  // or a zero byte and a scan code). Returns false when none is waiting.
  virtual bool TakeKey(std::string& key) = 0;

  // Drops every key that is waiting.
  virtual void DiscardKeys() = 0;

  // Sleeps until deadline_us. With wakeOnKey it returns early, with true,
  // as soon as a key arrives that was not waiting when the call began.
  virtual bool WaitUntil(int64_t deadline_us, bool wakeOnKey) = 0;

  // The program polls for a key and has nothing else to do: give up the
  // processor until a key may have arrived. May return with no key.
  virtual void Idle() = 0;

  // Shows the frame. Only what changed since the last frame needs to go out.
  virtual void Present(const Frame& frame) = 0;

  // True when standard input and output are both an interactive terminal.
  virtual bool IsInteractive() = 0;

  // Rings the bell: a typed character the field refuses. A front without
  // a bell does nothing.
  virtual void Bell() {}

  // The application is whole on disk. A front that hands the applicant a
  // copy does it here; the others have nothing to do.
  virtual void Deliver(const StoredApplication& /*stored*/) {}

  // The application is whole but could not be stored. A front that can
  // hand the applicant a copy does it here, saying it was not stored; the
  // failure report follows.
  virtual void DeliverUnstored(const StoredApplication& /*copy*/) {}

  // Gives the terminal back and ends the process with the status.
  [[noreturn]] virtual void Exit(int status) = 0;

  // Where the front says how the session ended, for the ends it makes and
  // at Exit; the program points it at its session's log. Empty: nobody listens.
  std::function<void(SessionEnd)> sessionEnded;
  void ReportEnd(SessionEnd how) const {
    if (sessionEnded) sessionEnded(how);
  }

  // What a tap reaches while the screen waits for keys (platform/tap_targets.h);
  // empty while it waits for none. The screens state them; a front that
  // takes taps turns a tapped cell into its target's keys when the program
  // comes to take them, so they start from the screen as it stands then.
  TapTargets tapTargets;
};

// The platform the program runs on; set once before anything draws.
Platform& ActivePlatform();
void SetActivePlatform(Platform* platform);

// Ends the process through the active platform.
[[noreturn]] void ExitProcess(int status);
