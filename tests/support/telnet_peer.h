// A BBS caller's telnet client for the door's tests: connects to a local
// port, agrees to what a modern BBS client agrees to, types keys, and shows
// what the door sends on an emulated terminal, answering its queries back
// over the connection. It can read slowly like a modem and drop the line.
//
// Written apart from the program's own telnet code, so that a fault there
// is not mirrored here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "support/emulated_terminal.h"

enum class PeerEnter { kCrNul, kCrLf };

struct TelnetPeerOptions {
  int rows = 25;
  int columns = 80;
  PeerEnter enter = PeerEnter::kCrNul;  // what Enter ("\r" in keys) sends
  int bytesPerSecond = 0;               // 0: reads as fast as bytes come
  bool cp437 = true;                    // the server sends code page 437
  bool answersPaletteQueries = false;   // the terminal answers OSC 4 queries, as xterm does
  bool naws = false;                    // agrees to report its window size (NAWS) when asked
};

// The options in force, from the client's point of view.
struct PeerAgreement {
  bool serverBinary = false;  // the server sends binary
  bool serverEcho = false;    // the server echoes
  bool serverSga = false;     // the server sends no go-aheads
  bool clientBinary = false;  // this client sends binary
  bool clientSga = false;     // this client sends no go-aheads
  bool clientNaws = false;    // this client reports its window size
};

class TelnetPeer {
 public:
  explicit TelnetPeer(const TelnetPeerOptions& options = {});
  ~TelnetPeer();
  TelnetPeer(const TelnetPeer&) = delete;
  TelnetPeer& operator=(const TelnetPeer&) = delete;

  // Connects to 127.0.0.1:port, trying again until the server listens or
  // the time is up.
  bool Connect(int port, int timeoutMs = 5000);

  // Types keys: 0xFF doubled, each "\r" sent as the chosen Enter.
  void SendKeys(std::string_view keys);
  // Sends bytes exactly as given, commands and all.
  void SendRaw(std::string_view bytes);
  // Types keys, under the pseudo-terminal session's name for it.
  void Send(std::string_view keys) { SendKeys(keys); }

  // Reads what the server sent for up to timeoutMs (less if it hangs up).
  void Pump(int timeoutMs);
  bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);
  bool WaitForText(std::string_view utf8, int timeoutMs = 5000);
  // Reads until nothing has come for quietMs.
  void Settle(int quietMs = 150, int timeoutMs = 5000);

  // The caller resizes their window: the screen takes the new size, and
  // where NAWS is agreed the server is told.
  void Resize(int rows, int columns);

  // Hangs up in order (FIN), or drops the line at once (RST), as a lost
  // carrier does.
  void Close();
  void Reset();
  // The server ended the connection.
  bool Closed() const { return closed_; }

  // Everything the server sent, and its data with the commands taken out.
  const std::string& Wire() const { return wire_; }
  const std::string& Data() const { return data_; }
  const PeerAgreement& Agreement() const { return agreement_; }

  // The caller's screen; rows and columns count from 1.
  std::string Row(int row) const;
  std::string Screen() const;
  int CursorRow() const { return terminal_.CursorRow(); }
  int CursorColumn() const { return terminal_.CursorColumn(); }
  // The caller's terminal itself, for its palette counts.
  const EmulatedTerminal& Terminal() const { return terminal_; }

 private:
  enum class Receive : uint8_t { kData, kCommand, kOption, kSub, kSubCommand };

  void Take(std::string_view bytes);
  void Negotiate(uint8_t verb, uint8_t option);
  void SendWindowSize();
  size_t ReadAllowance(int64_t nowMicros);

  TelnetPeerOptions options_;
  int fd_ = -1;
  bool closed_ = false;
  EmulatedTerminal terminal_;
  std::string wire_;
  std::string data_;
  PeerAgreement agreement_;
  Receive receive_ = Receive::kData;
  uint8_t verb_ = 0;
  double allowance_ = 0;
  int64_t lastRefillMicros_ = -1;
};
