// Runs the built program in a pseudo-terminal and reads its screen back
// through libvterm, a real terminal emulator, the way a user would see it.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/cell_sight.h"
#include "support/emulated_terminal.h"

struct PtyOptions {
  int rows = 25;
  int columns = 80;
  // NAME=value pairs set (or, with an empty value after '=', kept empty) in
  // the program's environment on top of the defaults: TERM=xterm-256color,
  // COLORTERM=truecolor, LANG=C.UTF-8, LC_ALL and LC_CTYPE unset.
  std::vector<std::string> environment;
  std::string workingDirectory;  // empty: the test's own
  std::string program;           // empty: the built kvr-app
  std::vector<std::string> arguments;  // after the program's name
  // Typed before the program starts: it passes the line discipline in the
  // terminal's cooked modes, as keys typed ahead at a shell prompt do.
  std::string typeAhead;
  int64_t fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes for the program; -1: none
  // The program writes code page 437 bytes, as a door does: the screen
  // shows them as a code page 437 terminal would. Output() stays raw.
  bool cp437Output = false;
  // The emulated terminal answers palette queries (OSC 4), as xterm does.
  bool answersPaletteQueries = false;
  // ...but only a query of one entry, not one of several.
  bool answersOnlySinglePaletteQueries = false;
  // ...but only for entries 0-15, as a terminal of 16 colours.
  bool answersOnlyThe16 = false;
  // The emulated terminal has the keyboard protocol: it answers its query
  // and keeps its modes.
  bool answersKeyboardQuery = false;
  // Bytes the emulated terminal reads before the program starts, as from a
  // shell script run in it earlier (a palette of the user's own, say).
  std::string terminalSetUp;
  // Reads the program's output no faster than this (0: as fast as it
  // comes), as a slow link would.
  int readBytesPerSecond = 0;
  // The terminal's answers reach the program this much later, as across a
  // link of that round trip (keys typed go at once).
  int answerDelayMs = 0;
};

struct PtyColour {
  uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const PtyColour&, const PtyColour&) = default;
};

struct PtyExit {
  bool exited = false;  // ended by exit(); otherwise by a signal
  int status = 0;       // exit status, or the signal number
};

class PtySession {
 public:
  explicit PtySession(const PtyOptions& options = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Types bytes into the terminal, as the keyboard would.
  void Send(std::string_view bytes);
  // Reads what the program wrote for up to timeoutMs (less if it ends).
  void Pump(int timeoutMs);
  // Reads until the condition holds or the time is up; returns the condition.
  bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);
  // Reads until the text stands somewhere on the screen.
  bool WaitForText(std::string_view utf8, int timeoutMs = 5000);
  // Reads until the output has been quiet for quietMs.
  void Settle(int quietMs = 150, int timeoutMs = 5000);

  // The screen as the emulator shows it; rows and columns count from 1.
  std::string Row(int row) const;  // full width, UTF-8
  std::string Text(int row, int firstColumn, int lastColumn) const;
  std::string Screen() const;      // every row, one per line
  char32_t CharAt(int row, int column) const;
  PtyColour Foreground(int row, int column) const;
  PtyColour Background(int row, int column) const;
  // The glyph and its colours as 24-bit values, to compare as seen.
  CellSight SightAt(int row, int column) const;
  // Every cell as seen, one key after another: equal for screens that look
  // the same however their blocks were drawn.
  std::string SightScreen() const;
  int CursorRow() const { return terminal_.CursorRow(); }
  int CursorColumn() const { return terminal_.CursorColumn(); }
  bool CursorVisible() const { return terminal_.cursorVisible; }
  int CursorShape() const { return terminal_.cursorShape; }  // libvterm's: 1 block, 2 underline, 3 bar
  // Palette entries 0-15 the program set (OSC 4) since it last gave the
  // palette back (OSC 104), and how often it gave it back.
  int PaletteEntriesChanged() const { return terminal_.paletteEntriesChanged; }
  int PaletteResets() const { return terminal_.paletteResets; }
  // The keyboard protocol's modes pushed and not popped.
  size_t KeyboardModesPushed() const { return terminal_.keyboardModes.size(); }
  int32_t PaletteEntry(int entry) const { return terminal_.PaletteEntry(entry); }
  // The 256-colour index a cell's colour was set by, or -1 for a 24-bit or
  // the terminal's default colour.
  int ForegroundIndex(int row, int column) const { return terminal_.ForegroundIndexAt(row, column); }
  int BackgroundIndex(int row, int column) const { return terminal_.BackgroundIndexAt(row, column); }

  // Everything the program wrote, as bytes.
  const std::string& Output() const { return output_; }
  // Everything the terminal sent the program: keys typed and its answers.
  size_t BytesSent() const { return bytesSent_; }

  // Waits for the program to end; nullopt if it has not within the time.
  std::optional<PtyExit> WaitExit(int timeoutMs = 5000);
  // The same without reading anything the program writes meanwhile, as a
  // terminal that stopped reading.
  std::optional<PtyExit> WaitExitWithoutReading(int timeoutMs = 5000);
  // What the program used (processor time, peak memory), once it has ended.
  const rusage& Usage() const { return usage_; }
  void Signal(int signalNumber);
  // Changes the terminal's size; the kernel tells the program with SIGWINCH.
  void Resize(int rows, int columns);

  // The terminal modes as the program found them, and as they are now.
  const termios& ModesAtStart() const { return modesAtStart_; }
  termios ModesNow() const;

  pid_t Pid() const { return pid_; }

 private:
  void Feed(const char* bytes, size_t length);

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool eof_ = false;
  PtyExit exit_;
  rusage usage_{};
  EmulatedTerminal terminal_;
  int rows_ = 25;
  int columns_ = 80;
  bool cp437Output_ = false;
  int readBytesPerSecond_ = 0;
  int64_t readStartMs_ = 0;  // when the rate-limited reading began
  int64_t bytesRead_ = 0;
  int answerDelayMs_ = 0;
  std::vector<std::pair<int64_t, std::string>> answersOnTheWay_;  // when due, and the bytes
  void SendDueAnswers();
  std::string output_;
  size_t bytesSent_ = 0;
  termios modesAtStart_{};
};

// Applies NAME=value assignments to this process's environment; a NAME
// without "=" is removed. For a child between fork and exec.
void ApplyEnvironment(const std::vector<std::string>& assignments);

// The child has ended: reaps it and says how. False while it runs.
bool ReapIfEnded(pid_t pid, PtyExit& exit, rusage* usage = nullptr);

// The same terminal modes (flags and control characters).
bool SameModes(const termios& a, const termios& b);

// The main menu's key help, and the PC's colours the tests look for.
namespace ptyscreen {
inline constexpr const char* kKeyHelp = "user cursor keys to select option - enter to accept - esc to quit";
inline constexpr PtyColour kBlack{0, 0, 0};
inline constexpr PtyColour kGreen{0, 170, 0};
inline constexpr PtyColour kCyan{0, 170, 170};
inline constexpr PtyColour kDarkGrey{85, 85, 85};
inline constexpr PtyColour kWhite{255, 255, 255};
}  // namespace ptyscreen

// Key bytes as an xterm sends them.
namespace ptykeys {
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kEsc = "\x1b";
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEnd = "\x1b[F";
inline constexpr std::string_view kPgUp = "\x1b[5~";
inline constexpr std::string_view kPgDn = "\x1b[6~";
inline constexpr std::string_view kDel = "\x1b[3~";
inline constexpr std::string_view kBackspace = "\x7f";
}  // namespace ptykeys
