/*
 * Drives a program through a pseudo-terminal: the constructor opens it, may type ahead, then forks
 * and execs the program on the slave side. Pump reads the master end, at a throttled rate if
 * asked, and hands each chunk to Feed. Feed keeps the raw bytes, passes them to the emulated
 * terminal (converted from code page 437 if asked), and sends the terminal's replies back at once
 * or queues them for later. WaitFor, Settle and WaitExit loop over short Pump calls, while the
 * screen queries read only the emulator's state.
 */
#include "e2e/pty_session.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "support/cp437_stream.h"

namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

PtySession::PtySession(const PtyOptions& options)
    : terminal_(options.rows, options.columns),
      rows_(options.rows),
      columns_(options.columns),
      cp437Output_(options.cp437Output),
      readBytesPerSecond_(options.readBytesPerSecond),
      answerDelayMs_(options.answerDelayMs) {
  // A terminal that answers only single queries must answer queries at all, so either option
  // switches answering on.
  terminal_.answersPaletteQueries = options.answersPaletteQueries || options.answersOnlySinglePaletteQueries;
  terminal_.answersOnlySinglePaletteQueries = options.answersOnlySinglePaletteQueries;
  terminal_.answersKeyboardQuery = options.answersKeyboardQuery;
  terminal_.answersOnlyThe16 = options.answersOnlyThe16;
  terminal_.Feed(options.terminalSetUp);
  // Palette changes made by the set-up bytes are not counted as the program's.
  terminal_.paletteEntriesChanged = 0;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  const std::string program = options.program.empty() ? KVR_APP_PATH : options.program;

  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // The modes are read before the program starts, so they are the ones it found.
  int slave = -1;
  // If the terminal cannot be opened, no child is forked and pid_ stays -1, so the destructor and
  // Signal do nothing.
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
  tcgetattr(slave, &modesAtStart_);
  if (!options.typeAhead.empty()) {
    Send(options.typeAhead);
    // The echo shows that the line discipline has taken the keys in.
    const int64_t deadline = NowMs() + 5000;
    while (output_.empty() && NowMs() < deadline) Pump(20);
    // Any further echo is drained, stopping once the output has been quiet for 50 ms or after a
    // second.
    Settle(50, 1000);
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(master_);
    // login_tty makes the slave the child's controlling terminal and standard streams; exit codes
    // 125, 126 and 127 mark which setup step failed.
    if (login_tty(slave) != 0) _exit(125);
    setenv("TERM", "xterm-256color", 1);
    setenv("COLORTERM", "truecolor", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    // Applied after the defaults, so the caller's assignments can override or unset them.
    ApplyEnvironment(options.environment);
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(126);
    if (options.fileSizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // With the parent's copy closed, reading the master ends once the program and its children have
  // closed theirs, and Pump sets eof_.
  close(slave);
}

PtySession::~PtySession() {
  // A program still running when the session ends is killed and reaped, so no child is left
  // behind.
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtySession::Send(std::string_view bytes) {
  bytesSent_ += bytes.size();
  while (!bytes.empty()) {
    const ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      // Any other write error gives up, dropping the rest of the bytes.
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

void PtySession::Feed(const char* bytes, size_t length) {
  output_.append(bytes, length);
  if (cp437Output_) {
    terminal_.Feed(Cp437StreamToUtf8({bytes, length}));
  } else {
    terminal_.Feed({bytes, length});
  }
  // Answer what the program asked of the terminal, as a real one would.
  std::string replies = terminal_.TakeReplies();
  if (answerDelayMs_ == 0) {
    Send(replies);
  } else if (!replies.empty()) {
    // Queued with the time they fall due; SendDueAnswers releases them in order from Pump.
    answersOnTheWay_.emplace_back(NowMs() + answerDelayMs_, std::move(replies));
  }
}

void PtySession::SendDueAnswers() {
  while (!answersOnTheWay_.empty() && answersOnTheWay_.front().first <= NowMs()) {
    Send(answersOnTheWay_.front().second);
    answersOnTheWay_.erase(answersOnTheWay_.begin());
  }
}

void PtySession::Pump(int timeoutMs) {
  const int64_t deadline = NowMs() + timeoutMs;
  while (!eof_) {
    SendDueAnswers();
    int64_t left = deadline - NowMs();
    if (left <= 0) break;
    // With answers queued, poll waits no longer than until the first one is due, and at least 1
    // ms.
    if (!answersOnTheWay_.empty()) left = std::max<int64_t>(1, std::min(left, answersOnTheWay_.front().first - NowMs()));
    size_t allowed = 65536;
    if (readBytesPerSecond_ > 0) {
      // A slow link: only as many bytes as the rate allows by now.
      if (readStartMs_ == 0) readStartMs_ = NowMs();
      // For example, at 1000 bytes per second, 250 ms after reading began with 200 bytes read, 250
      // - 200 = 50 more are due.
      const int64_t due = (NowMs() - readStartMs_) * readBytesPerSecond_ / 1000 - bytesRead_;
      if (due <= 0) {
        usleep(static_cast<useconds_t>(std::min<int64_t>(left, 5) * 1000));
        continue;
      }
      allowed = static_cast<size_t>(std::min<int64_t>(due, 1024));
    }
    pollfd fd{master_, POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left));
    if (ready <= 0) {
      // A timeout or an interruption loops back to send due answers and recheck the deadline;
      // other poll errors stop reading.
      if (ready == 0 || errno == EINTR) continue;  // time up, or an answer due
      break;
    }
    char buffer[65536];
    const ssize_t got = read(master_, buffer, allowed);
    if (got > 0) bytesRead_ += got;
    if (got > 0) {
      Feed(buffer, static_cast<size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      // A zero read or any error other than EINTR ends reading for good; later Pump calls return
      // at once.
      eof_ = true;  // the program and every holder of the terminal are gone
    }
  }
}

bool PtySession::WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  const int64_t deadline = NowMs() + timeoutMs;
  while (!condition()) {
    const int64_t left = deadline - NowMs();
    // The condition is checked one last time, so a change fed in by the final Pump still counts.
    if (left <= 0 || eof_) return condition();
    // Pumps in slices of at most 20 ms, so the condition is rechecked often.
    Pump(static_cast<int>(std::min<int64_t>(left, 20)));
  }
  return true;
}

bool PtySession::WaitForText(std::string_view utf8, int timeoutMs) {
  return WaitFor([&] { return Screen().find(utf8) != std::string::npos; }, timeoutMs);
}

void PtySession::Settle(int quietMs, int timeoutMs) {
  const int64_t deadline = NowMs() + timeoutMs;
  while (!eof_ && NowMs() < deadline) {
    const size_t before = output_.size();
    Pump(quietMs);
    // One Pump of quietMs with no new output ends the wait; steady output keeps it going until the
    // overall deadline.
    if (output_.size() == before) break;
  }
}

char32_t PtySession::CharAt(int row, int column) const {
  const char32_t glyph = terminal_.GlyphAt(row, column);
  return glyph == 0 ? U' ' : glyph;
}

std::string PtySession::Text(int row, int firstColumn, int lastColumn) const {
  return terminal_.RowText(row, firstColumn, lastColumn);
}

std::string PtySession::Row(int row) const { return Text(row, 1, columns_); }

std::string PtySession::Screen() const {
  std::string screen;
  for (int row = 1; row <= rows_; ++row) screen += Row(row) + "\n";
  return screen;
}

namespace {
// The terminal's own colours stand for light grey on black.
PtyColour Unpacked(int32_t packed, PtyColour byDefault) {
  if (packed < 0) return byDefault;
  return {static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed)};
}
}  // namespace

PtyColour PtySession::Foreground(int row, int column) const {
  return Unpacked(terminal_.ForegroundAt(row, column), {170, 170, 170});
}

PtyColour PtySession::Background(int row, int column) const {
  return Unpacked(terminal_.BackgroundAt(row, column), {0, 0, 0});
}

CellSight PtySession::SightAt(int row, int column) const {
  const PtyColour fg = Foreground(row, column), bg = Background(row, column);
  // Colours are packed as 0xRRGGBB, so light grey 170,170,170 becomes 0xAAAAAA.
  return {CharAt(row, column), (fg.red << 16) | (fg.green << 8) | fg.blue, (bg.red << 16) | (bg.green << 8) | bg.blue,
          terminal_.BlinkAt(row, column)};
}

std::string PtySession::SightScreen() const {
  std::string screen;
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; ++column) screen += SightKey(SightAt(row, column));
    screen += '\n';
  }
  return screen;
}

void ApplyEnvironment(const std::vector<std::string>& assignments) {
  for (const std::string& assignment : assignments) {
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos) {
      unsetenv(assignment.c_str());
    } else {
      setenv(assignment.substr(0, equals).c_str(), assignment.substr(equals + 1).c_str(), 1);
    }
  }
}

bool ReapIfEnded(pid_t pid, PtyExit& exit, rusage* usage) {
  int status = 0;
  // WNOHANG makes wait4 return 0 while the child runs; any result other than its pid counts as not
  // ended.
  if (wait4(pid, &status, WNOHANG, usage) != pid) return false;
  exit.exited = WIFEXITED(status);
  // The status holds the exit code for a normal exit, and otherwise the terminating signal's
  // number.
  exit.status = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
  return true;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::optional<PtyExit> PtySession::WaitExit(int timeoutMs) {
  const int64_t deadline = NowMs() + timeoutMs;
  while (!reaped_ && !(reaped_ = ReapIfEnded(pid_, exit_, &usage_))) {
    if (NowMs() >= deadline) return std::nullopt;
    Pump(10);
    // After end of file Pump returns at once, so a short sleep keeps the loop from spinning.
    if (eof_) usleep(1000);
  }
  Pump(50);  // the last bytes, if any are still buffered
  return exit_;
}

std::optional<PtyExit> PtySession::WaitExitWithoutReading(int timeoutMs) {
  const int64_t deadline = NowMs() + timeoutMs;
  while (!reaped_ && !(reaped_ = ReapIfEnded(pid_, exit_, &usage_))) {
    if (NowMs() >= deadline) return std::nullopt;
    // Checks for the exit every 5 ms without reading the master, so the program's output can back
    // up unread.
    usleep(5000);
  }
  return exit_;
}

void PtySession::Signal(int signalNumber) {
  if (pid_ > 0 && !reaped_) kill(pid_, signalNumber);
}

void PtySession::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The kernel's size is what the program reads back; the emulator is resized to match so later
  // screen reads use the same grid.
  ioctl(master_, TIOCSWINSZ, &size);
  terminal_.Resize(rows, columns);
}

termios PtySession::ModesNow() const {
  termios modes{};
  // The modes are read through the master end, which reports the same modes as the program's side.
  tcgetattr(master_, &modes);
  return modes;
}
