// The server's side of a telnet connection (RFC 854), pure: bytes from the
// client go in and come out as data plus the replies to send back; data to
// the client goes in and comes out ready for the wire. The state is a plain
// struct, so a read cut anywhere carries over to the next call.
//
// The server offers BINARY both ways (RFC 856), ECHO (RFC 857: it echoes,
// so the client does not) and SUPPRESS-GO-AHEAD both ways (RFC 858), asks
// for the client's window size (NAWS, RFC 1073), and refuses every other
// option. Negotiation follows RFC 1143, so an answer
// goes out only when an option's state changes and no two ends can loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace telnet {
inline constexpr uint8_t kIac = 255;
inline constexpr uint8_t kDont = 254;
inline constexpr uint8_t kDo = 253;
inline constexpr uint8_t kWont = 252;
inline constexpr uint8_t kWill = 251;
inline constexpr uint8_t kSb = 250;
inline constexpr uint8_t kGa = 249;
inline constexpr uint8_t kAyt = 246;
inline constexpr uint8_t kNop = 241;
inline constexpr uint8_t kSe = 240;

inline constexpr uint8_t kBinary = 0;
inline constexpr uint8_t kEcho = 1;
inline constexpr uint8_t kSuppressGoAhead = 3;
inline constexpr uint8_t kNaws = 31;
}  // namespace telnet

// Where one side of one option stands: off, on, or asked for and not yet
// answered.
enum class TelnetOption : uint8_t { kNo, kYes, kAsked };

// A subnegotiation longer than this is no option data this server knows:
// its bytes count as data again from there on.
inline constexpr size_t kTelnetMaxSubnegotiation = 4096;

enum class TelnetReceive : uint8_t {
  kData,
  kCommand,       // after IAC
  kOption,        // after IAC WILL/WONT/DO/DONT
  kSub,           // inside IAC SB ... IAC SE
  kSubCommand,    // after IAC inside a subnegotiation
};

struct TelnetState {
  // What was agreed. "Out" is from the server to the client.
  TelnetOption binaryOut = TelnetOption::kNo;  // the server sends binary
  TelnetOption binaryIn = TelnetOption::kNo;   // the client sends binary
  TelnetOption echo = TelnetOption::kNo;       // the server echoes
  TelnetOption sgaOut = TelnetOption::kNo;     // the server sends no go-aheads
  TelnetOption sgaIn = TelnetOption::kNo;      // the client sends no go-aheads
  TelnetOption naws = TelnetOption::kNo;       // the client reports its window size

  // The client's window as it last reported it; windowChanged is set by
  // each report and cleared by whoever takes it.
  int windowColumns = 0;
  int windowRows = 0;
  bool windowChanged = false;

  // The receiving side's place in the byte stream.
  TelnetReceive receive = TelnetReceive::kData;
  uint8_t verb = 0;              // WILL, WONT, DO or DONT awaiting its option
  size_t subnegotiationBytes = 0;
  uint8_t subOption = 0;         // the option a subnegotiation is about
  std::string subData;           // its first bytes, enough for a window size
  bool afterCr = false;          // the last data byte was CR
};

// The negotiation the server sends first; marks the offers as asked.
std::string TelnetOpening(TelnetState& state);

// Takes the telnet commands out of bytes from the client: appends the data
// to data (CR NUL and CR LF as one CR, IAC IAC as one 0xFF byte) and the
// answers to option requests to replies.
void TelnetReceiveBytes(TelnetState& state, std::string_view bytes, std::string& data, std::string& replies);

// Appends data for the client as it goes on the wire: every 0xFF doubled,
// and a CR not followed by LF sent as CR NUL unless binary output is agreed.
void TelnetEncode(const TelnetState& state, std::string_view data, std::string& wire);
