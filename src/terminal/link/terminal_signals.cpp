#include "terminal/link/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "terminal/link/terminal_link.h"

namespace {

// What the handlers touch, and nothing else: flags, the wake-up pipe and
// what RestoreTerminal needs, all set up before a handler can run it.
volatile sig_atomic_t terminalTaken = 0;
volatile sig_atomic_t pendingEndSignal = 0;
volatile sig_atomic_t pendingStop = 0;
volatile sig_atomic_t pendingContinue = 0;
volatile sig_atomic_t pendingResize = 0;
int wakePipe[2] = {-1, -1};
volatile sig_atomic_t wakeWritten = 0;  // the pipe may hold bytes to drain

int restoreModesFd = -1;
termios restoreModes{};
int restoreWriteFd = -1;
bool restoreWriteIsSocket = false;

// The bytes that give the terminal back, and the ones after them that put
// the cursor below the picture. The loop changes them while a crash handler
// may read them: it writes the copy not in use and then switches to it.
struct RestoreText {
  char bytes[1024];
  size_t length = 0;
  char ending[32];
  size_t endingLength = 0;
  char last[16];
  size_t lastLength = 0;
};
RestoreText restoreTexts[2];
volatile sig_atomic_t restoreInUse = 0;

// Signals raised by the program's own faults: the handler gives the
// terminal back itself, since the program cannot go on.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};
// Signals from outside whose default action ends the process.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                               SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR, SIGSTKFLT, SIGIO};

// How long the way out may wait for a terminal that does not read.
constexpr int64_t kRestoreWriteMicros = 500000;

// Writes without blocking, waiting a little for a slow reader but never
// long: on the way out a terminal that stopped reading must not hold the
// process. Safe in a signal handler.
void WriteBriefly(const char* bytes, size_t length, int64_t deadline) {
  while (length > 0 && restoreWriteFd >= 0) {
    const ssize_t written = restoreWriteIsSocket ? send(restoreWriteFd, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL)
                                                 : write(restoreWriteFd, bytes, length);
    if (written > 0) {
      bytes += written;
      length -= static_cast<size_t>(written);
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return;
    const int64_t left = deadline - MonotonicMicros();
    if (left <= 0) return;
    pollfd out{restoreWriteFd, POLLOUT, 0};
    poll(&out, 1, static_cast<int>(std::min<int64_t>(left / 1000 + 1, 50)));
  }
}

void Wake() {
  const int savedErrno = errno;
  wakeWritten = 1;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(wakePipe[1], &byte, 1);
  errno = savedErrno;
}

void OnEndSignal(int signalNumber) {
  if (pendingEndSignal == 0) pendingEndSignal = signalNumber;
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

void OnCrash(int signalNumber) {
  RestoreTerminal();
  DieBySignal(signalNumber);
}

// Without SA_RESTART: a write blocked on a terminal that stopped reading
// returns, so the loop sees the signal at once.
void Handle(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signalNumber, &action, nullptr);
}

}  // namespace

bool OpenWakePipe() { return wakePipe[0] >= 0 || pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) == 0; }

int WakeFd() { return wakePipe[0]; }

void DrainWakePipe() {
  // Most calls find nothing: no read then, which would fail.
  if (wakeWritten == 0) return;
  wakeWritten = 0;
  char drain[64];
  while (read(wakePipe[0], drain, sizeof drain) > 0) {
  }
}

void InstallSignalHandlers() {
  for (int signalNumber : kEndSignals) Handle(signalNumber, OnEndSignal, 0);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) Handle(signalNumber, OnEndSignal, 0);
  for (int signalNumber : kCrashSignals) Handle(signalNumber, OnCrash, SA_RESETHAND | SA_NODEFER);
  Handle(SIGTSTP, OnStop, 0);
  Handle(SIGCONT, OnContinue, SA_RESTART);
  Handle(SIGWINCH, OnResize, SA_RESTART);
  Handle(SIGPIPE, SIG_IGN, 0);  // a vanished terminal shows as a failed write
  Handle(SIGXFSZ, SIG_IGN, 0);  // a file-size limit shows as a failed write (EFBIG)
}

void SetTerminalToRestore(int modesFd, const termios* modes, int writeFd, bool writeIsSocket) {
  restoreModesFd = modes != nullptr ? modesFd : -1;
  if (modes != nullptr) restoreModes = *modes;
  restoreWriteFd = writeFd;
  restoreWriteIsSocket = writeIsSocket;
}

namespace {

template <typename Change>
void ChangeRestoreText(Change change) {
  const int next = 1 - restoreInUse;
  restoreTexts[next] = restoreTexts[restoreInUse];
  change(restoreTexts[next]);
  std::atomic_signal_fence(std::memory_order_seq_cst);  // the copy is whole before a handler can see it
  restoreInUse = next;
}

}  // namespace

void SetRestoreBytes(std::string_view bytes) {
  ChangeRestoreText([bytes](RestoreText& text) {
    text.length = std::min(bytes.size(), sizeof text.bytes);
    std::copy_n(bytes.data(), text.length, text.bytes);
  });
}

void SetRestoreEnding(std::string_view bytes) {
  ChangeRestoreText([bytes](RestoreText& text) {
    text.endingLength = std::min(bytes.size(), sizeof text.ending);
    std::copy_n(bytes.data(), text.endingLength, text.ending);
  });
}

void SetRestoreLast(std::string_view bytes) {
  ChangeRestoreText([bytes](RestoreText& text) {
    text.lastLength = std::min(bytes.size(), sizeof text.last);
    std::copy_n(bytes.data(), text.lastLength, text.last);
  });
}

void RestoreTerminal() {
  if (terminalTaken == 0) return;
  terminalTaken = 0;
  const int savedErrno = errno;
  const RestoreText& text = restoreTexts[restoreInUse];
  const int64_t deadline = MonotonicMicros() + kRestoreWriteMicros;
  WriteBriefly(text.bytes, text.length, deadline);
  WriteBriefly(text.ending, text.endingLength, deadline);
  WriteBriefly(text.last, text.lastLength, deadline);
  if (restoreModesFd >= 0) tcsetattr(restoreModesFd, TCSANOW, &restoreModes);
  errno = savedErrno;
}

void MarkTerminalTaken() { terminalTaken = 1; }

bool TerminalIsTaken() { return terminalTaken != 0; }

int TakeEndSignal() { return pendingEndSignal; }

bool EndSignalPending() { return pendingEndSignal != 0; }

bool TakeStop() {
  if (pendingStop == 0) return false;
  pendingStop = 0;
  return true;
}

bool TakeContinue() {
  if (pendingContinue == 0) return false;
  pendingContinue = 0;
  return true;
}

bool TakeResize() {
  if (pendingResize == 0) return false;
  pendingResize = 0;
  return true;
}

void DieBySignal(int signalNumber) {
  signal(signalNumber, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
  _exit(128 + signalNumber);
}
