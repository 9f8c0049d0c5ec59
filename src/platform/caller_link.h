// What lies between a terminal front and the person at the terminal,
// beyond the bytes: a BBS door's caller comes over telnet with the board's
// minutes and an idle limit; a terminal at hand has the plain link, which
// adds nothing. The terminal front does the I/O; the link turns bytes and
// times into bytes and decisions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

// How the terminal is reached, as start-up and the size notice need it.
struct CallerReach {
  int64_t answerWaitMicros = 200000;  // how long start-up waits for the terminal's answers
  bool network = false;     // always across a network: its round trip sets the key waits
  bool sizeAsked = false;   // the size is asked of the terminal, never of the local line
  bool escapeLeaves = false;  // Esc on the size notice ends the session
};

enum class CallerEnd { kNone, kTimeUp, kIdle };

class CallerLink {
 public:
  virtual ~CallerLink() = default;

  virtual CallerReach Reach() const { return {}; }

  // A line to send instead of starting (empty: start), as it goes on the wire.
  virtual std::string Refusal() { return {}; }
  // What goes out first, before the terminal's questions, on the wire as it is.
  virtual std::string Opening() { return {}; }
  // Bytes from the caller: the data for the key decoder, and what must go
  // back at once, on the wire as it is.
  virtual void Receive(std::string_view bytes, std::string& data, std::string& /*replies*/) { data.append(bytes); }
  // Data for the caller's terminal as it goes on the wire.
  virtual std::string Wire(std::string_view bytes) const { return std::string(bytes); }

  // The window size the caller's end reported, if any; its report is taken.
  virtual bool ReportedSize(int& /*rows*/, int& /*columns*/) { return false; }
  // A new window size reported since it was last taken.
  virtual bool SizeChanged(int& /*rows*/, int& /*columns*/) { return false; }

  // A key came from the caller.
  virtual void KeyPressed(int64_t /*nowMicros*/) {}
  // When the session may end or its overlay change without a key; -1 never.
  virtual int64_t WakeAt(int64_t /*nowMicros*/) const { return -1; }
  virtual CallerEnd Ended(int64_t /*nowMicros*/) const { return CallerEnd::kNone; }
  // The line that tells the caller why the session ends on the given row,
  // and whether their application was saved before.
  virtual std::string EndLine(CallerEnd /*end*/, int /*row*/, bool /*saved*/) const { return {}; }

  // The overlay due now; true when it changed since the last call.
  virtual bool OverlayChanged(int64_t /*nowMicros*/) { return false; }
  // Lays the overlay over the frame sent, on the given row (1-25) of it.
  virtual void Overlay(Frame& /*frame*/, int /*row*/) const {}
};
