/*
 * Plays a telnet caller over a loopback TCP connection. Take parses incoming bytes with a state
 * machine kept across reads. Negotiate answers option requests, and the remaining data goes
 * through an EmulatedTerminal whose replies are sent straight back. Pump reads under an optional
 * byte-per-second budget from ReadAllowance, so a small receive window pushes back on the server.
 * WaitFor, WaitForText and Settle loop over Pump. Connect must succeed before any other call does
 * anything, since every send and read checks fd_.
 */
#include "support/telnet_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "support/cp437_stream.h"

namespace {

// WILL through DONT are the contiguous values 251-254, which Take's range test relies on.
constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;
constexpr uint8_t kBinary = 0, kEcho = 1, kSga = 3, kNaws = 31;

int64_t NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Command(uint8_t verb, uint8_t option) {
  return {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

// Each 0xFF is sent twice so the receiver reads it as data, not as the start of a command.
std::string DoubledIacs(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    out += c;
    if (static_cast<uint8_t>(c) == kIac) out += c;
  }
  return out;
}

}  // namespace

TelnetPeer::TelnetPeer(const TelnetPeerOptions& options)
    : options_(options), terminal_(options.rows, options.columns) {
  terminal_.answersPaletteQueries = options.answersPaletteQueries;
}

TelnetPeer::~TelnetPeer() {
  if (fd_ >= 0) close(fd_);
}

bool TelnetPeer::Connect(int port, int timeoutMs) {
  const int64_t deadline = NowMicros() + int64_t{timeoutMs} * 1000;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A failed connect leaves the socket unusable, so each try opens a fresh one; retrying every 10
  // ms lets a test connect while the server is still starting.
  while (NowMicros() < deadline) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    if (options_.bytesPerSecond > 0) {
      // A small window, so a slow reader holds the server back as a modem would.
      const int size = 4096;
      setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      // Each key goes out as it is typed, as a character-mode client sends it.
      const int noDelay = 1;
      setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
      return true;
    }
    close(fd_);
    fd_ = -1;
    usleep(10000);
  }
  return false;
}

void TelnetPeer::SendRaw(std::string_view bytes) {
  // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL keeps a closed connection
  // from raising SIGPIPE. Any error other than an interruption drops what is left.
  while (fd_ >= 0 && !bytes.empty()) {
    const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
}

void TelnetPeer::SendKeys(std::string_view keys) {
  std::string wire;
  for (const char c : keys) {
    wire += c;
    if (static_cast<uint8_t>(c) == kIac) wire += c;
    // Example: keys "a\r" go out as a, CR, NUL with kCrNul, or as a, CR, LF with kCrLf.
    if (c == '\r') wire += options_.enter == PeerEnter::kCrNul ? '\0' : '\n';
  }
  SendRaw(wire);
}

// What a client that asks for nothing itself answers: yes to binary, echo
// and SGA from the server, yes to sending binary and SGA, no to the rest.
// An answer goes out only when the option's state changes.
void TelnetPeer::Negotiate(uint8_t verb, uint8_t option) {
  PeerAgreement& a = agreement_;
  // WILL and WONT speak of what the server does, DO and DONT of what this client does. state stays
  // null for an option the client refuses.
  const bool serverSide = verb == kWill || verb == kWont;
  bool* state = nullptr;
  if (serverSide) {
    state = option == kBinary ? &a.serverBinary : option == kEcho ? &a.serverEcho : option == kSga ? &a.serverSga
                                                                                                   : nullptr;
  } else {
    state = option == kBinary ? &a.clientBinary : option == kSga ? &a.clientSga : nullptr;
    // NAWS is accepted only when the options allow it; otherwise it is refused like any unknown
    // option.
    if (option == kNaws && options_.naws) state = &a.clientNaws;
  }
  const bool enable = verb == kWill || verb == kDo;
  const uint8_t yes = serverSide ? kDo : kWill;
  const uint8_t no = serverSide ? kDont : kWont;
  if (state == nullptr) {
    // Only a request to enable is refused; a request to disable an unknown option needs no answer,
    // so no reply loop starts.
    if (enable) SendRaw(Command(no, option));
  } else if (*state != enable) {
    *state = enable;
    // Example: WILL ECHO while serverEcho is false sets it and sends DO ECHO; a second WILL ECHO
    // changes nothing and sends nothing.
    SendRaw(Command(enable ? yes : no, option));
    if (state == &a.clientNaws && enable) SendWindowSize();
  }
}

// IAC SB NAWS width height IAC SE, each a 16-bit number, 0xFF doubled.
void TelnetPeer::SendWindowSize() {
  // Example: 80 columns and 25 rows give the bytes 0, 80, 0, 25.
  const std::string size = {static_cast<char>(options_.columns >> 8), static_cast<char>(options_.columns & 0xFF),
                            static_cast<char>(options_.rows >> 8), static_cast<char>(options_.rows & 0xFF)};
  SendRaw(std::string{static_cast<char>(kIac), static_cast<char>(kSb), static_cast<char>(kNaws)} +
          DoubledIacs(size) + std::string{static_cast<char>(kIac), static_cast<char>(kSe)});
}

void TelnetPeer::Resize(int rows, int columns) {
  // options_ is updated first so that SendWindowSize reports the new size.
  options_.rows = rows;
  options_.columns = columns;
  terminal_.Resize(rows, columns);
  if (agreement_.clientNaws) SendWindowSize();
}

void TelnetPeer::Take(std::string_view bytes) {
  wire_.append(bytes);
  std::string data;
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    // receive_ and verb_ persist between calls, so a command split across two reads is still
    // recognised. Two-byte commands other than IAC IAC are dropped.
    switch (receive_) {
      case Receive::kData:
        if (byte == kIac) {
          receive_ = Receive::kCommand;
        } else {
          data += c;
        }
        break;
      case Receive::kCommand:
        receive_ = Receive::kData;
        if (byte == kIac) {
          data += c;
        } else if (byte >= kWill && byte <= kDont) {
          verb_ = byte;
          receive_ = Receive::kOption;
        } else if (byte == kSb) {
          receive_ = Receive::kSub;
        }
        break;
      case Receive::kOption:
        receive_ = Receive::kData;
        Negotiate(verb_, byte);
        break;
      case Receive::kSub:
        if (byte == kIac) receive_ = Receive::kSubCommand;
        break;
      case Receive::kSubCommand:
        // Inside a subnegotiation, IAC followed by anything but SE goes back to skipping, so a
        // doubled 0xFF there does not end it.
        receive_ = byte == kSe ? Receive::kData : Receive::kSub;
        break;
    }
  }
  data_ += data;
  // Only this read's data is fed, converted from code page 437 when the options say the server
  // sends it.
  terminal_.Feed(options_.cp437 ? Cp437StreamToUtf8(data) : data);
  // The terminal's answers to queries (device attributes, cursor position).
  SendRaw(DoubledIacs(terminal_.TakeReplies()));
}

size_t TelnetPeer::ReadAllowance(int64_t nowMicros) {
  // A token bucket: credit grows with elapsed time and Pump spends it per byte read. Example: at
  // 2400 bytes/s, 10 ms adds 24 bytes of credit.
  if (options_.bytesPerSecond <= 0) return SIZE_MAX;
  if (lastRefillMicros_ >= 0) {
    allowance_ += static_cast<double>(nowMicros - lastRefillMicros_) * options_.bytesPerSecond / 1e6;
  }
  lastRefillMicros_ = nowMicros;
  // A line idle for a while does not burst: at most 50 ms' worth at once.
  allowance_ = std::min(allowance_, std::max(1.0, options_.bytesPerSecond / 20.0));
  // Truncation turns a credit of 0.7 into 0, which makes Pump sleep.
  return static_cast<size_t>(allowance_);
}

void TelnetPeer::Pump(int timeoutMs) {
  const int64_t deadline = NowMicros() + int64_t{timeoutMs} * 1000;
  char buffer[65536];
  while (fd_ >= 0 && !closed_) {
    const int64_t now = NowMicros();
    const int64_t left = deadline - now;
    if (left <= 0) break;
    const size_t allowed = std::min(sizeof buffer, ReadAllowance(now));
    if (allowed == 0) {
      // Example: at 2400 bytes/s with 0.5 in hand, (1-0.5)*1e6/2400 is 208, plus 1 gives 209 µs,
      // capped by the time left.
      const auto untilOneByte = static_cast<int64_t>((1 - allowance_) * 1e6 / options_.bytesPerSecond) + 1;
      usleep(static_cast<useconds_t>(std::min(left, untilOneByte)));
      continue;
    }
    pollfd fd{fd_, POLLIN, 0};
    // The time left is rounded up to whole milliseconds. No data before it runs out ends the pump.
    const int ready = poll(&fd, 1, static_cast<int>((left + 999) / 1000));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    // Reading no more than the credit leaves the rest in the small receive buffer, which slows the
    // server.
    const ssize_t got = recv(fd_, buffer, allowed, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      closed_ = true;  // hung up, or the connection was reset
      break;
    }
    if (options_.bytesPerSecond > 0) allowance_ -= static_cast<double>(got);
    Take({buffer, static_cast<size_t>(got)});
  }
}

bool TelnetPeer::WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  const int64_t deadline = NowMicros() + int64_t{timeoutMs} * 1000;
  while (!condition()) {
    const int64_t left = deadline - NowMicros();
    if (left <= 0 || closed_ || fd_ < 0) return condition();
    // Slices of at most 20 ms keep the condition checked often. After the deadline or a hangup the
    // condition's last value is returned.
    Pump(static_cast<int>(std::min<int64_t>(left / 1000 + 1, 20)));
  }
  return true;
}

bool TelnetPeer::WaitForText(std::string_view utf8, int timeoutMs) {
  return WaitFor([&] { return Screen().find(utf8) != std::string::npos; }, timeoutMs);
}

void TelnetPeer::Settle(int quietMs, int timeoutMs) {
  const int64_t deadline = NowMicros() + int64_t{timeoutMs} * 1000;
  while (!closed_ && fd_ >= 0 && NowMicros() < deadline) {
    const size_t before = wire_.size();
    Pump(quietMs);
    // wire_ counts every byte, commands included, so negotiation alone also keeps Settle reading.
    if (wire_.size() == before) break;
  }
}

void TelnetPeer::Close() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
}

void TelnetPeer::Reset() {
  if (fd_ < 0) return;
  // Closing with a zero linger time sends RST in place of FIN.
  const linger abort{1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  close(fd_);
  fd_ = -1;
}

std::string TelnetPeer::Row(int row) const { return terminal_.RowText(row, 1, options_.columns); }

std::string TelnetPeer::Screen() const {
  std::string screen;
  // Each row ends in a newline, so text without one is found by WaitForText only within a single
  // row.
  for (int row = 1; row <= options_.rows; ++row) screen += Row(row) + "\n";
  return screen;
}
