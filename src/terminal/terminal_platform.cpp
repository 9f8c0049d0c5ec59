#include "terminal/terminal_platform.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/caller_link.h"
#include "platform/keys.h"
#include "platform/key_queue.h"
#include "platform/monotonic_clock.h"
#include "terminal/drawing/terminal_output.h"
#include "terminal/input/key_decoder.h"
#include "terminal/input/keyboard_protocol.h"
#include "terminal/link/frame_pacing.h"
#include "terminal/link/link_timing.h"
#include "terminal/link/terminal_link.h"
#include "terminal/link/terminal_signals.h"
#include "terminal/link/terminal_way_out.h"
#include "terminal/terminal_probe.h"

namespace {

// How long a caller may take to receive the line that ends the session.
constexpr int64_t kEndLineDrainMicros = 3000000;
// How long the line that refuses a caller may take to go out.
constexpr int64_t kRefusalMicros = 2000000;
// On the way out: the last frame may take this long to reach a slow reader
// that keeps reading; a reader that takes nothing for the stall time, or an
// end signal, cuts it short.
constexpr int64_t kLastFrameMicros = 10000000;
constexpr int64_t kStallMicros = 2000000;
// After an end signal only a short wait for what is already on its way.
constexpr int64_t kSignalDrainMicros = 200000;
// How long the way out waits for answers the terminal still owes.
constexpr int64_t kAnswersOnTheWayOutMicros = 500000;

// Cancels an escape sequence a cut-off frame may have left open, so the
// reset bytes after it are read as themselves.
constexpr std::string_view kCancel = "\x18";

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

// What gives the terminal back, after whatever a cut-off frame left open.
// A code page 437 terminal shows CAN as a glyph: there the cut sequence is
// finished instead (FinishCutSequence).
std::string RestoreBytes(const TerminalFeatures& features, const UserPalette& palette, OutputCharset charset) {
  std::string bytes(charset == OutputCharset::kCp437 ? "" : kCancel);
  bytes += GiveBackBytes(features, palette);
  return bytes;
}

class TerminalPlatform : public Platform {
 public:
  TerminalPlatform(const TerminalLink& link, const TerminalSetting& setting, std::unique_ptr<CallerLink> caller)
      : link_(link), setting_(setting), caller_(std::move(caller)), reach_(caller_->Reach()) {
    decoder_.cp437Input = setting.charset == OutputCharset::kCp437;
  }

  int64_t NowMicros() override { return MonotonicMicros(); }

  bool TakeKey(std::string& key) override {
    Pump(NowMicros());
    return TakeQueuedKey(keys_, key);
  }

  void DiscardKeys() override {
    Pump(NowMicros());
    keys_.waiting.clear();
  }

  bool WaitUntil(int64_t deadlineMicros, bool wakeOnKey) override {
    return WaitForKeyUntil(keys_, deadlineMicros, wakeOnKey, [this](int64_t until) { Pump(until); });
  }

  void Idle() override {
    if (!KeyReady(keys_)) Pump(-1);
  }

  void Present(const Frame& frame) override {
    ServiceSignals();
    // The program presents before every wait; a frame the terminal has
    // already been sent needs no refresh to wake for.
    if (haveFrame_ && !frameHeld_ && frame == latest_) return;
    latest_ = frame;
    haveFrame_ = true;
    Hold(NowMicros());
    SendHeldFrame(NowMicros());
  }

  bool IsInteractive() override { return true; }

  // The sign-off's own ending leaves the cursor where its text ends; a
  // failure's report puts it below the picture, as the signals do.
  [[noreturn]] void Exit(int status) override {
    if (status == 0) SetRestoreEnding({});
    GiveBack(true);
    ReportEnd(ProgramExitEnd(status, stored_));
    std::exit(status);
  }

  void Bell() override { Send("\a"); }

  // A door's end line says whether the application was stored.
  void Deliver(const StoredApplication& /*stored*/) override { stored_ = true; }

  // Raw mode (where the link is a terminal) and, once the features are
  // known, the program's set-up; after a stop, again.
  void TakeTerminal() {
    const bool terminal = tcgetattr(link_.input, &userModes_) == 0;
    if (terminal) {
      const cc_t erase = userModes_.c_cc[VERASE];
      decoder_.eraseCharacter = erase != _POSIX_VDISABLE ? erase : 127;
    }
    SetTerminalToRestore(link_.input, terminal ? &userModes_ : nullptr, link_.writer, link_.socket);
    PrepareWayOut();
    MarkTerminalTaken();  // from here on every way out gives the terminal back
    if (terminal) {
      const termios raw = RawModes(userModes_);
      tcsetattr(link_.input, TCSANOW, &raw);
      // Keys typed before this passed the line discipline, which made CR into LF.
      int queued = 0;
      if (ioctl(link_.input, FIONREAD, &queued) == 0 && queued > 0) {
        decoder_.lineDisciplineBytes = static_cast<size_t>(queued);
      }
    }
    if (featuresKnown_) Send(TerminalStartBytes(screen_.features));
  }

  // Sends what the caller's link opens with, asks what the terminal can do
  // and waits a moment for the answers; keys typed meanwhile are kept. A
  // terminal out of the local line's reach is asked its size too: the
  // cursor's place after a move to the far corner.
  void Probe() {
    const std::string opening = caller_->Opening();
    Send(opening, true, false);
    timing_.network = reach_.network;
    if (!opening.empty()) timing_.telnetSentMicros = NowMicros();
    UseLinkTiming();
    ProbeQuestions questions;
    questions.terminalStrings = !setting_.linuxConsole;
    questions.size = reach_.sizeAsked;
    questions.keyboardProtocol = !setting_.linuxConsole && !setting_.door;
    if (questions.size) ++decoder_.cursorReportsWanted;
    Send(ProbeBytes(questions));
    timing_.probeSentMicros = NowMicros();
    AwaitProbeAnswers();
    decoder_.cursorReportsWanted = 0;
    // A terminal that answered the fence but not the 16 entries at once may
    // answer them one by one: asked once more before the palette is given up
    // (not of a BBS caller, whose terminal answers neither, at a round trip).
    if (questions.terminalStrings && !setting_.door && answers_.deviceAttributes && !answers_.paletteQuery) {
      answers_.deviceAttributes = false;
      Send(PaletteEntriesProbeBytes());
      AwaitProbeAnswers();
    }

    int rows = 25, columns = 80;
    if (!caller_->ReportedSize(rows, columns)) {
      if (answers_.rows > 0) {
        rows = answers_.rows;
        columns = answers_.columns;
      } else if (!reach_.sizeAsked) {
        TerminalSize(rows, columns);
      }
    }
    screen_ = NewTerminalScreen(DecideFeatures(answers_, setting_), rows, columns);
    screen_.escLeaves = reach_.escapeLeaves;
    featuresKnown_ = true;
    keys_.held = Hidden();
    UseFeatures();
  }


 private:
  // The start-up questions' answers, up to the fence or the time allowed.
  void AwaitProbeAnswers() {
    const int64_t deadline = NowMicros() + reach_.answerWaitMicros;
    while (!answers_.deviceAttributes && NowMicros() < deadline) Pump(deadline);
  }

  bool Hidden() const { return featuresKnown_ && TerminalTooSmall(screen_); }

  void TerminalSize(int& rows, int& columns) {
    winsize size{};
    if (ioctl(link_.output, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      rows = size.ws_row;
      columns = size.ws_col;
    }
  }

  // Waits until input, a signal, the output can take more, the decoder's
  // timeout, a held frame's turn or untilMicros (-1: no limit; now: only
  // look) and takes in what came.
  void Pump(int64_t untilMicros) {
    ServiceSignals();
    int64_t now = NowMicros();
    CheckFences(pacing_, now);
    SendHeldFrame(now);
    int64_t wakeAt = untilMicros;
    const auto wakeBy = [&wakeAt](int64_t at) {
      if (at >= 0 && (wakeAt < 0 || at < wakeAt)) wakeAt = at;
    };
    wakeBy(KeyDecoderDeadline(decoder_));
    wakeBy(caller_->WakeAt(now));
    if (frameHeld_) wakeBy(NextFrameChance(pacing_, heldSince_, OutputPending(link_)));
    if (pacing_.fencesOut > 0) wakeBy(pacing_.fenceSentMicros + kFenceGiveUpMicros + 1);
    timespec timeout{};
    if (wakeAt >= 0) {
      const int64_t left = std::max<int64_t>(0, wakeAt - now);
      timeout.tv_sec = static_cast<time_t>(left / 1000000);
      timeout.tv_nsec = static_cast<long>(left % 1000000) * 1000;
    }
    pollfd fds[3] = {{link_.input, POLLIN, 0},
                     {WakeFd(), POLLIN, 0},
                     {link_.writer, static_cast<short>(OutputPending(link_) ? POLLOUT : 0), 0}};
    const int ready = ppoll(fds, 3, wakeAt >= 0 ? &timeout : nullptr, nullptr);
    if (ready < 0) {
      ServiceSignals();
      return;
    }
    if ((fds[1].revents & POLLIN) != 0) ServiceSignals();
    if ((fds[0].revents & POLLIN) != 0) {
      char buffer[4096];
      const ssize_t got = read(link_.input, buffer, sizeof buffer);
      if (got > 0) {
        Received(std::string_view(buffer, static_cast<size_t>(got)));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        TerminalGone();
      }
    } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      TerminalGone();
    }
    if ((fds[2].revents & (POLLERR | POLLHUP)) != 0 && OutputPending(link_)) FlushOutput(link_);
    std::vector<std::string> expired;
    ExpireKeyBytes(decoder_, NowMicros(), expired);
    Queue(expired);
    if (const CallerEnd end = caller_->Ended(NowMicros()); end != CallerEnd::kNone) EndCallerSession(end);
    ShowOverlay();
    SendHeldFrame(NowMicros());
  }

  // The caller's bytes pass the caller's link first (a door's telnet):
  // commands never reach the key decoder, and the answers to them go
  // straight back.
  void Received(std::string_view bytes) {
    // The caller's first telnet command answers the opening (where one was sent).
    if (bytes.find('\xff') != std::string_view::npos && TelnetAnswered(timing_, NowMicros())) UseLinkTiming();
    std::string data, replies;
    caller_->Receive(bytes, data, replies);
    if (!replies.empty()) Send(replies, true, false);
    int rows = 0, columns = 0;
    if (featuresKnown_ && caller_->SizeChanged(rows, columns)) SizeChanged(rows, columns);
    if (!data.empty()) Decoded(data);
  }

  void Decoded(std::string_view bytes) {
    std::vector<std::string> keys;
    ExpireKeyBytes(decoder_, NowMicros(), keys);  // what ran out of time came before these bytes
    DecodeKeyBytes(decoder_, bytes, NowMicros(), keys);
    Queue(keys);
    if (!decoder_.reports.empty() && ProbeAnswered(timing_, NowMicros())) UseLinkTiming();
    if (decoder_.bellWanted) {
      decoder_.bellWanted = false;
      Send("\a");  // a character that cannot be typed here
    }
    for (const std::string& report : decoder_.reports) {
      if (!answers_.deviceAttributes) {
        ReadAnswer(answers_, report);
        if (answers_.deviceAttributes && featuresKnown_ && TerminalIsTaken()) LateAnswers();
      } else if (report == kFenceAnswer) {
        if (pacing_.fencesOut > 0 && RoundTripMeasured(timing_, NowMicros() - pacing_.fenceSentMicros)) UseLinkTiming();
        FenceAnswered(pacing_);
      }
    }
    decoder_.reports.clear();
  }

  // What every way out writes, ready for the signal handlers.
  void PrepareWayOut() {
    SetRestoreBytes(Wire(RestoreBytes(screen_.features, answers_.userPalette, setting_.charset)));
    SetRestoreEnding(Wire(BelowPictureBytes(screen_.rows)));
    SetRestoreLast(Wire(screen_.features.disambiguateKeys ? kKeyboardProtocolPop : ""));
  }

  // The wait for a key's sequence cut by the link, as its round trip needs.
  // And how long a frame counts as on its way.
  void UseLinkTiming() {
    decoder_.escapeTimeoutMicros = EscapeWaitMicros(timing_);
    pacing_.settleMicros = timing_.roundTripMicros >= 0 ? timing_.roundTripMicros : kLongestEscapeWaitMicros;
  }

  // What the answers allow, in force: fences, the set-up and what gives it back.
  void UseFeatures() {
    pacing_.fences = answers_.statusReport;
    PrepareWayOut();
    Send(TerminalStartBytes(screen_.features));
  }

  // Answers that came after start-up went on without them (a loaded
  // machine, a slow link) still count: once, with the screen drawn anew.
  void LateAnswers() {
    const TerminalFeatures features = DecideFeatures(answers_, setting_);
    if (features == screen_.features) return;
    // The start bytes push the keyboard mode anew: what was pushed is popped first.
    if (screen_.features.disambiguateKeys) Send(kKeyboardProtocolPop);
    screen_.features = features;
    ForgetTerminalScreen(screen_);
    UseFeatures();
    if (haveFrame_) Hold(NowMicros());
  }

  void Queue(std::vector<std::string>& keys) {
    if (!keys.empty()) {
      caller_->KeyPressed(NowMicros());
      ShowOverlay();
      // The size notice tells a door's caller that Esc takes them back.
      if (reach_.escapeLeaves && Hidden() && std::find(keys.begin(), keys.end(), keys::kEsc) != keys.end()) Exit(0);
    }
    for (std::string& key : keys) QueueKey(keys_, std::move(key));
  }

  // A frame is held from its presentation until its refresh has come; a
  // newer one presented meanwhile takes its place, not its turn.
  void Hold(int64_t now) {
    if (!frameHeld_) heldSince_ = now;
    frameHeld_ = true;
  }

  // The newest presented frame goes out when its turn has come.
  void SendHeldFrame(int64_t now) {
    FlushOutput(link_);
    if (link_.gone) TerminalGone();
    if (frameHeld_ && FenceWanted(pacing_, now, heldSince_)) {
      Send(kFenceQuestion);
      FenceAsked(pacing_, now);
    }
    if (!frameHeld_ || !MaySendFrame(pacing_, now, heldSince_, OutputPending(link_))) return;
    const std::string bytes = RenderFrame(screen_, WithOverlay(latest_));
    frameHeld_ = false;
    if (bytes.empty()) return;
    Send(bytes);
    FrameSent(pacing_, now);
  }

  void ServiceSignals() {
    DrainWakePipe();
    if (const int signalNumber = TakeEndSignal(); signalNumber != 0) EndBySignal(signalNumber);
    if (TakeStop()) Suspend();
    if (TakeContinue()) {
      TakeTerminal();
      ForgetTerminalScreen(screen_);
      Resized();  // the size may have changed while stopped
    }
    if (TakeResize()) Resized();
  }

  void Resized() {
    int rows = screen_.rows, columns = screen_.columns;
    TerminalSize(rows, columns);
    SizeChanged(rows, columns);
  }

  void SizeChanged(int rows, int columns) {
    ResizeTerminalScreen(screen_, rows, columns);
    keys_.held = Hidden();
    PrepareWayOut();
    if (haveFrame_) Hold(NowMicros());
    SendHeldFrame(NowMicros());
  }

  // The last frame with the cursor visible at the text position, then the
  // terminal given back. On a normal end the frame is waited for while the
  // terminal reads, and the picture it leaves is drawn in direct colour
  // where the terminal's palette is about to change back; after a signal
  // the frame is waited for only briefly.
  void GiveBack(bool normalEnd) {
    if (!TerminalIsTaken()) return;
    const int64_t wait = normalEnd ? kLastFrameMicros : kSignalDrainMicros;
    const int64_t stall = normalEnd ? kStallMicros : kSignalDrainMicros;
    const auto drain = [&] {
      DrainOutput(link_, NowMicros() + wait, stall, normalEnd ? WakeFd() : -1, normalEnd ? EndSignalPending : nullptr);
    };
    drain();
    if (haveFrame_ && featuresKnown_ && !OutputPending(link_) && !link_.gone) {
      Frame last = latest_;
      last.cursorVisible = true;
      const std::string redraw = normalEnd ? DirectColourRedraw(screen_, last, setting_.trueColourSaid) : "";
      Send(redraw.empty() ? RenderFrame(screen_, last) : redraw, false);
      drain();
    }
    FinishCutSequence();
    AwaitAnswers(normalEnd ? kAnswersOnTheWayOutMicros : kSignalDrainMicros);
    RestoreTerminal();
  }

  // Answers the terminal still owes (to a frame's fence, or to start-up's
  // questions where it answered some) would arrive after the modes are
  // given back and be echoed into the user's shell: wait for them a moment.
  void AwaitAnswers(int64_t forMicros) {
    const int64_t until = NowMicros() + forMicros;
    const auto owed = [this] { return pacing_.fencesOut > 0 || (answers_.statusReport && !answers_.deviceAttributes); };
    while (owed() && !link_.gone && NowMicros() < until) {
      pollfd in{link_.input, POLLIN, 0};
      if (poll(&in, 1, static_cast<int>((until - NowMicros()) / 1000 + 1)) <= 0) continue;
      char buffer[4096];
      const ssize_t got = read(link_.input, buffer, sizeof buffer);
      if (got <= 0) break;
      Received(std::string_view(buffer, static_cast<size_t>(got)));
    }
  }

  [[noreturn]] void EndBySignal(int signalNumber) {
    GiveBack(false);
    ReportEnd(EndSignalEnd(signalNumber));
    DieBySignal(signalNumber);
  }

  // SIGTSTP from outside: give the terminal back before stopping; SIGCONT
  // takes it again.
  void Suspend() {
    GiveBack(false);
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    InstallSignalHandlers();
  }

  // A door's minutes ran out or its caller left the keyboard alone too
  // long: the caller is told on the last row, and then the program ends as
  // after a hangup, in the middle of whatever it was doing. The line is
  // dropped next, so the cursor stays at the end of what they were told.
  [[noreturn]] void EndCallerSession(CallerEnd end) {
    SetRestoreEnding({});
    // The line follows whole frames in the queue: nothing is cut before it.
    Send(caller_->EndLine(end, std::min(screen_.rows, kScreenRows), stored_));
    DrainOutput(link_, NowMicros() + kEndLineDrainMicros, kStallMicros, -1, nullptr);
    FinishCutSequence();
    RestoreTerminal();
    ReportEnd(end == CallerEnd::kTimeUp ? SessionEnd::kTimeUp : SessionEnd::kIdle);
    DieBySignal(SIGHUP);
  }

  // End of input, a hangup or a failed write: nobody is left to type, so
  // the program ends the way a hangup ends it.
  [[noreturn]] void TerminalGone() {
    link_.gone = true;
    link_.queued.clear();
    RestoreTerminal();
    ReportEnd(SessionEnd::kCarrierLost);
    DieBySignal(SIGHUP);
  }

  // Telnet replies go out as they are; everything else is data for the
  // caller's terminal.
  void Send(const std::string& bytes, bool endWhenGone = true, bool data = true) {
    if (bytes.empty()) return;
    QueueOutput(link_, data ? Wire(bytes) : bytes);
    if (link_.gone && endWhenGone) TerminalGone();
  }

  // The caller's link's overlay (a door's warning on the last row); a
  // change redraws it.
  void ShowOverlay() {
    if (caller_->OverlayChanged(NowMicros()) && haveFrame_) Hold(NowMicros());
  }

  Frame WithOverlay(const Frame& frame) const {
    Frame shown = frame;
    caller_->Overlay(shown, std::min(screen_.rows, kScreenRows));
    return shown;
  }

  // Drops what the terminal has not taken, but where that cuts a sequence
  // in code page 437, lets the rest of that one sequence go out first.
  void FinishCutSequence() {
    const size_t rest = setting_.charset == OutputCharset::kCp437 && !link_.gone
                            ? SequenceRestLength(link_.written, link_.queued)
                            : 0;
    link_.queued.resize(rest);
    if (rest > 0) DrainOutput(link_, NowMicros() + kSignalDrainMicros, kSignalDrainMicros, -1, nullptr);
    link_.queued.clear();
  }

  std::string Wire(const std::string& bytes) const { return caller_->Wire(bytes); }

  TerminalLink link_;
  TerminalSetting setting_;
  std::unique_ptr<CallerLink> caller_;  // a BBS caller's session, or the plain link
  CallerReach reach_;
  termios userModes_{};
  KeyDecoder decoder_;
  LinkTiming timing_;
  TerminalScreen screen_;
  FramePacing pacing_;
  TerminalAnswers answers_;
  bool featuresKnown_ = false;
  KeyQueue keys_;
  Frame latest_;
  bool haveFrame_ = false;
  bool frameHeld_ = false;
  int64_t heldSince_ = 0;
  bool stored_ = false;  // an application was delivered
};

}  // namespace

std::optional<int> StartTerminalPlatform(const TerminalPlan& plan, std::unique_ptr<CallerLink> caller,
                                         std::function<void(SessionEnd)> sessionEnded) {
  if (const std::string refusal = caller->Refusal(); !refusal.empty()) {
    TerminalLink link;
    OpenTerminalLink(link, plan.input, plan.output);
    QueueOutput(link, refusal);
    DrainOutput(link, MonotonicMicros() + kRefusalMicros, kRefusalMicros, -1, nullptr);
    return 0;
  }
  termios modes{};
  if (plan.needsTerminal &&
      (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0 || tcgetattr(STDIN_FILENO, &modes) != 0)) {
    std::fputs("kvr-app: standard input and output must both be a terminal\n", stderr);
    return 2;
  }
  if (!OpenWakePipe()) {
    std::perror("kvr-app");
    return 2;
  }
  TerminalLink link;
  OpenTerminalLink(link, plan.input, plan.output);
  static TerminalPlatform platform(link, plan.setting, std::move(caller));
  platform.sessionEnded = std::move(sessionEnded);
  InstallSignalHandlers();
  platform.TakeTerminal();
  std::atexit(RestoreTerminal);
  SetActivePlatform(&platform);
  platform.Probe();
  return std::nullopt;
}
