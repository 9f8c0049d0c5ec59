#include "door/door_link.h"

#include "door/door_session.h"
#include "door/door_warning.h"

namespace {

// A door's caller answers from the far end of a telnet connection or a modem.
constexpr int64_t kDoorAnswerWaitMicros = 1500000;

constexpr std::string_view kAnsiNeeded = "KVR-APP needs an ANSI terminal: turn ANSI on and call again.\r\n";

class DoorLink : public CallerLink {
 public:
  DoorLink(const DoorCaller& caller, int64_t nowMicros, const DoorLimits& limits)
      : session_(StartDoorSession(caller.telnet, caller.minutesLeft, nowMicros, limits)), ansi_(caller.ansi) {}

  // The caller's terminal is asked its size: the cursor's place after a
  // move to the far corner. The size notice tells them Esc takes them back.
  CallerReach Reach() const override {
    CallerReach reach;
    reach.answerWaitMicros = kDoorAnswerWaitMicros;
    reach.network = true;
    reach.sizeAsked = true;
    reach.escapeLeaves = true;
    return reach;
  }

  // A caller without ANSI is told that the program needs it, in one plain line.
  std::string Refusal() override { return ansi_ ? std::string() : DoorWire(session_, kAnsiNeeded); }

  std::string Opening() override { return DoorOpening(session_); }

  void Receive(std::string_view bytes, std::string& data, std::string& replies) override {
    DoorReceive(session_, bytes, data, replies);
  }

  std::string Wire(std::string_view bytes) const override { return DoorWire(session_, bytes); }

  bool ReportedSize(int& rows, int& columns) override {
    TelnetState& telnet = session_.telnetState;
    telnet.windowChanged = false;
    if (telnet.windowRows <= 0) return false;
    rows = telnet.windowRows;
    columns = telnet.windowColumns;
    return true;
  }

  bool SizeChanged(int& rows, int& columns) override {
    TelnetState& telnet = session_.telnetState;
    if (!telnet.windowChanged) return false;
    telnet.windowChanged = false;
    rows = telnet.windowRows;
    columns = telnet.windowColumns;
    return true;
  }

  void KeyPressed(int64_t nowMicros) override { DoorKeyPressed(session_, nowMicros); }

  int64_t WakeAt(int64_t nowMicros) const override {
    const int64_t end = DoorDeadline(session_);
    const int64_t warning = DoorWarningChange(session_, nowMicros);
    return warning >= 0 && (end < 0 || warning < end) ? warning : end;
  }

  CallerEnd Ended(int64_t nowMicros) const override { return DoorEnded(session_, nowMicros); }

  std::string EndLine(CallerEnd end, int row, bool saved) const override { return DoorEndLine(end, row, saved); }

  bool OverlayChanged(int64_t nowMicros) override {
    const DoorWarning due = DoorWarningDue(session_, nowMicros);
    if (due == warning_) return false;
    warning_ = due;
    return true;
  }

  void Overlay(Frame& frame, int row) const override { OverlayDoorWarning(frame, warning_, row); }

 private:
  DoorSession session_;
  bool ansi_ = true;
  DoorWarning warning_ = DoorWarning::kNone;
};

}  // namespace

std::unique_ptr<CallerLink> NewDoorLink(const DoorCaller& caller, int64_t nowMicros, const DoorLimits& limits) {
  return std::make_unique<DoorLink>(caller, nowMicros, limits);
}
