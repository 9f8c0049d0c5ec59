#include "platform/terminal_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/terminal_output.h"

namespace {

// What the signal handlers touch, and nothing else: flags, the wake-up pipe,
// and what RestoreTerminal needs, all set up before any handler is installed.
volatile sig_atomic_t terminalTaken = 0;
volatile sig_atomic_t pendingEndSignal = 0;  // SIGTERM, SIGHUP, SIGINT or SIGQUIT from outside
volatile sig_atomic_t pendingStop = 0;       // SIGTSTP from outside
volatile sig_atomic_t pendingContinue = 0;
volatile sig_atomic_t pendingResize = 0;
int wakePipe[2] = {-1, -1};
termios userModes{};
char resetBytes[64];
size_t resetLength = 0;

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// Writes everything, also when interrupted; false when the terminal is gone.
bool WriteAll(const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, length);
    if (written > 0) {
      bytes += written;
      length -= static_cast<size_t>(written);
    } else if (written < 0 && errno == EAGAIN) {
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      poll(&out, 1, 100);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

// The one way the terminal is given back: attributes reset, bracketed paste
// off, the user's cursor shape, the cursor shown, the user's modes. Safe in
// a signal handler; a second call does nothing.
void RestoreTerminal() {
  if (terminalTaken == 0) return;
  terminalTaken = 0;
  const int savedErrno = errno;
  WriteAll(resetBytes, resetLength);
  tcsetattr(STDIN_FILENO, TCSANOW, &userModes);
  errno = savedErrno;
}

void Wake() {
  const int savedErrno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(wakePipe[1], &byte, 1);
  errno = savedErrno;
}

void OnEndSignal(int signalNumber) {
  pendingEndSignal = signalNumber;
  Wake();
}

void OnStop(int) {
  pendingStop = 1;
  Wake();
}

void OnContinue(int) {
  pendingContinue = 1;
  Wake();
}

void OnResize(int) {
  pendingResize = 1;
  Wake();
}

// A crash: give the terminal back, then die of the same signal.
void OnCrash(int signalNumber) {
  RestoreTerminal();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

void Handle(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signalNumber, &action, nullptr);
}

void InstallSignalHandlers() {
  for (int signalNumber : kEndSignals) Handle(signalNumber, OnEndSignal, SA_RESTART);
  for (int signalNumber : kCrashSignals) Handle(signalNumber, OnCrash, SA_RESETHAND | SA_NODEFER);
  Handle(SIGTSTP, OnStop, SA_RESTART);
  Handle(SIGCONT, OnContinue, SA_RESTART);
  Handle(SIGWINCH, OnResize, SA_RESTART);
  Handle(SIGPIPE, SIG_IGN, 0);  // a vanished terminal shows as a failed write
  Handle(SIGXFSZ, SIG_IGN, 0);  // a file-size limit shows as a failed write (EFBIG)
}

// Raw mode: every key reaches the program as bytes, Ctrl-C and Ctrl-Z too,
// nothing is echoed, and output goes out as written.
termios RawModes(const termios& modes) {
  termios raw = modes;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

void TerminalSize(int& rows, int& columns) {
  winsize size{};
  rows = 25;
  columns = 80;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  }
}

bool EnvironmentSays(const char* name, std::initializer_list<std::string_view> values) {
  const char* value = std::getenv(name);
  if (value == nullptr) return false;
  for (std::string_view candidate : values) {
    if (candidate == value) return true;
  }
  return false;
}

// The Linux console has no DECSCUSR (and its cursor is an underline already).
bool TerminalSetsCursorShape() { return !EnvironmentSays("TERM", {"linux"}); }

int64_t MonotonicMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

class TerminalPlatform : public Platform {
 public:
  TerminalPlatform() {
    screen_.depth = EnvironmentSays("COLORTERM", {"truecolor", "24bit"}) ? ColourDepth::kTrueColour
                                                                         : ColourDepth::kPalette256;
    screen_.setsCursorShape = TerminalSetsCursorShape();
    int rows = 0, columns = 0;
    TerminalSize(rows, columns);
    ResizeTerminalScreen(screen_, rows, columns);
  }

  int64_t NowMicros() override { return MonotonicMicros(); }

  bool TakeKey(std::string& key) override {
    Pump(NowMicros());
    if (keys_.empty()) return false;
    key = std::move(keys_.front());
    keys_.pop_front();
    return true;
  }

  void DiscardKeys() override {
    Pump(NowMicros());
    keys_.clear();
  }

  bool WaitUntil(int64_t deadlineMicros, bool wakeOnKey) override {
    const int64_t keysBefore = keysArrived_;
    while (true) {
      if (wakeOnKey && keysArrived_ > keysBefore) return true;
      if (NowMicros() >= deadlineMicros) return false;
      Pump(deadlineMicros);
    }
  }

  void Idle() override {
    if (keys_.empty()) Pump(-1);
  }

  void Present(const Frame& frame) override {
    ServiceSignals();
    lastFrame_ = frame;
    haveFrame_ = true;
    Send(RenderFrame(screen_, frame));
  }

  bool IsInteractive() override { return true; }

  [[noreturn]] void Exit(int status) override {
    GiveBack();
    std::exit(status);
  }

  // Raw mode and the program's terminal set-up; after a stop, again.
  void TakeTerminal() {
    if (terminalTaken == 0) {
      tcgetattr(STDIN_FILENO, &userModes);
      const cc_t erase = userModes.c_cc[VERASE];
      decoder_.eraseCharacter = erase != _POSIX_VDISABLE ? erase : 127;
      terminalTaken = 1;  // from here on every way out restores userModes
    }
    const termios raw = RawModes(userModes);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    // Keys typed before this passed the line discipline, which made CR into LF.
    int queued = 0;
    if (ioctl(STDIN_FILENO, FIONREAD, &queued) == 0 && queued > 0) {
      decoder_.lineDisciplineBytes = static_cast<size_t>(queued);
    }
    Send(TerminalStartBytes(screen_));
  }

 private:
  // Waits until input, a signal, the decoder's timeout or untilMicros (-1:
  // no limit; now: only look) and takes in what came.
  void Pump(int64_t untilMicros) {
    ServiceSignals();
    int64_t wakeAt = untilMicros;
    const int64_t escapeDeadline = KeyDecoderDeadline(decoder_);
    if (escapeDeadline >= 0 && (wakeAt < 0 || escapeDeadline < wakeAt)) wakeAt = escapeDeadline;
    timespec timeout{};
    if (wakeAt >= 0) {
      const int64_t left = std::max<int64_t>(0, wakeAt - NowMicros());
      timeout.tv_sec = static_cast<time_t>(left / 1000000);
      timeout.tv_nsec = static_cast<long>(left % 1000000) * 1000;
    }
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    const int ready = ppoll(fds, 2, wakeAt >= 0 ? &timeout : nullptr, nullptr);
    if (ready < 0) {
      if (errno == EINTR) ServiceSignals();
      return;
    }
    if ((fds[1].revents & POLLIN) != 0) ServiceSignals();
    if ((fds[0].revents & POLLIN) != 0) {
      char buffer[4096];
      const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got > 0) {
        Decoded(std::string_view(buffer, static_cast<size_t>(got)));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        TerminalGone();
      }
    } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      TerminalGone();
    } else {
      // Nothing came: a lone ESC whose time is up is the Esc key.
      std::vector<std::string> expired;
      ExpireKeyBytes(decoder_, NowMicros(), expired);
      Queue(expired);
    }
  }

  void Decoded(std::string_view bytes) {
    std::vector<std::string> keys;
    DecodeKeyBytes(decoder_, bytes, NowMicros(), keys);
    decoder_.reports.clear();  // nothing asks the terminal anything yet
    Queue(keys);
  }

  void Queue(std::vector<std::string>& keys) {
    for (std::string& key : keys) {
      keys_.push_back(std::move(key));
      ++keysArrived_;
    }
  }

  void ServiceSignals() {
    char drain[64];
    while (read(wakePipe[0], drain, sizeof drain) > 0) {
    }
    if (pendingEndSignal != 0) EndBySignal(pendingEndSignal);
    if (pendingStop != 0) {
      pendingStop = 0;
      Suspend();
    }
    if (pendingContinue != 0) {
      pendingContinue = 0;
      TakeTerminal();
      ForgetTerminalScreen(screen_);
      pendingResize = 1;  // the size may have changed while stopped
    }
    if (pendingResize != 0) {
      pendingResize = 0;
      int rows = 0, columns = 0;
      TerminalSize(rows, columns);
      ResizeTerminalScreen(screen_, rows, columns);
      if (haveFrame_) Send(RenderFrame(screen_, lastFrame_));
    }
  }

  // The visible cursor at the text position, then the terminal given back.
  void GiveBack() {
    if (terminalTaken != 0 && haveFrame_) {
      Frame last = lastFrame_;
      last.cursorVisible = true;
      const std::string bytes = RenderFrame(screen_, last);
      WriteAll(bytes.data(), bytes.size());  // on the way out a failure changes nothing
    }
    RestoreTerminal();
  }

  [[noreturn]] void EndBySignal(int signalNumber) {
    GiveBack();
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
    _exit(128 + signalNumber);
  }

  // SIGTSTP from outside: give the terminal back before stopping; SIGCONT
  // takes it again.
  void Suspend() {
    GiveBack();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    Handle(SIGTSTP, OnStop, SA_RESTART);
    pendingContinue = 1;
  }

  // End of input or a hangup: nobody is left to type, so the program ends
  // the way a hangup ends it.
  [[noreturn]] void TerminalGone() { EndBySignal(SIGHUP); }

  void Send(const std::string& bytes) {
    if (!bytes.empty() && !WriteAll(bytes.data(), bytes.size())) TerminalGone();
  }

  TerminalScreen screen_;
  KeyDecoder decoder_;
  std::deque<std::string> keys_;
  int64_t keysArrived_ = 0;
  Frame lastFrame_;
  bool haveFrame_ = false;
};

}  // namespace

bool StartTerminalPlatform() {
  termios modes{};
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0 || tcgetattr(STDIN_FILENO, &modes) != 0) {
    std::fputs("kvr-app: standard input and output must both be a terminal\n", stderr);
    return false;
  }
  if (pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    std::perror("kvr-app");
    return false;
  }
  static TerminalPlatform platform;
  const std::string reset = TerminalResetBytes(TerminalSetsCursorShape());
  resetLength = std::min(reset.size(), sizeof resetBytes);
  std::memcpy(resetBytes, reset.data(), resetLength);
  InstallSignalHandlers();
  platform.TakeTerminal();
  std::atexit(RestoreTerminal);
  SetActivePlatform(&platform);
  return true;
}
