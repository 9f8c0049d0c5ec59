// The door's telnet, receiving a client's bytes and encoding data for it.
//
// The input: byte 0 chooses (bit 0: the server's opening went out first;
// bit 1: binary output is agreed for the encoding; bits 2-5: the size, 1-16,
// of the pieces the bytes come in a second time). The rest is the client's
// bytes, and also data to encode.
//
// Beyond "no crash": the data holds an 0xFF only where the client doubled
// one; replies are whole negotiations that turn on only the options the
// server takes; no subnegotiation runs past its cap; a window size is one
// the client can have; the same bytes cut into pieces give the same data,
// replies and state; and data encoded for the wire reads back as itself,
// every 0xFF doubled on the way.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/telnet.h"
#include "fuzz_check.h"

namespace {

using namespace telnet;

struct Received {
  TelnetState state;
  std::string data, replies;
};

Received Start(bool opened) {
  Received received;
  if (opened) TelnetOpening(received.state);
  return received;
}

// The most 0xFF data bytes the client sent: one for each IAC IAC.
size_t DoubledIacs(std::string_view bytes) {
  size_t count = 0;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (static_cast<uint8_t>(bytes[i]) == kIac && static_cast<uint8_t>(bytes[i + 1]) == kIac) {
      ++count;
      ++i;
    }
  }
  return count;
}

bool Taken(uint8_t verb, uint8_t option) {
  if (verb == kWill) return option == kBinary || option == kEcho || option == kSuppressGoAhead;
  if (verb == kDo) return option == kBinary || option == kSuppressGoAhead || option == kNaws;
  return true;
}

void CheckReceived(const Received& received, std::string_view bytes) {
  const std::string& replies = received.replies;
  Require(replies.size() % 3 == 0, "replies are whole negotiations", replies);
  for (size_t i = 0; i < replies.size(); i += 3) {
    const auto verb = static_cast<uint8_t>(replies[i + 1]);
    const auto option = static_cast<uint8_t>(replies[i + 2]);
    Require(static_cast<uint8_t>(replies[i]) == kIac && verb >= kWill && verb <= kDont,
            "a reply is IAC and a verb", replies.substr(i, 3));
    Require(Taken(verb, option), "only an option the server takes is turned on", replies.substr(i, 3));
  }
  size_t dataIacs = 0;
  for (const char c : received.data) dataIacs += static_cast<uint8_t>(c) == kIac ? 1 : 0;
  Require(dataIacs <= DoubledIacs(bytes), "no IAC passes through as data undoubled", received.data);
  const TelnetState& state = received.state;
  if (state.windowChanged) {
    Require(state.windowColumns >= 1 && state.windowColumns <= 0xFFFF && state.windowRows >= 1 &&
                state.windowRows <= 0xFFFF,
            "a window size is one the client can report");
  }
  Require(state.subData.size() <= 8, "a subnegotiation keeps only its first bytes");
  const bool inSubnegotiation = state.receive == TelnetReceive::kSub || state.receive == TelnetReceive::kSubCommand;
  Require(!inSubnegotiation || state.subnegotiationBytes <= kTelnetMaxSubnegotiation,
          "a subnegotiation past its cap is data again");
}

bool SameState(const TelnetState& a, const TelnetState& b) {
  return a.binaryOut == b.binaryOut && a.binaryIn == b.binaryIn && a.echo == b.echo && a.sgaOut == b.sgaOut &&
         a.sgaIn == b.sgaIn && a.naws == b.naws && a.windowColumns == b.windowColumns &&
         a.windowRows == b.windowRows && a.windowChanged == b.windowChanged && a.receive == b.receive &&
         a.verb == b.verb && a.subnegotiationBytes == b.subnegotiationBytes && a.subOption == b.subOption &&
         a.subData == b.subData && a.afterCr == b.afterCr;
}

// The data as the server reads it back: Enter's CR LF (and, where CR NUL
// stays as it is on the wire, CR NUL) as one CR.
std::string ReadBack(std::string_view data, bool binary) {
  std::string back;
  bool afterCr = false;
  for (const char c : data) {
    if (afterCr && (c == '\n' || (binary && c == '\0'))) {
      afterCr = false;
      continue;
    }
    afterCr = c == '\r';
    back += c;
  }
  return back;
}

void CheckEncoding(std::string_view data, bool binary) {
  TelnetState sender;
  if (binary) sender.binaryOut = TelnetOption::kYes;
  std::string wire;
  TelnetEncode(sender, data, wire);
  for (size_t i = 0; i < wire.size(); ++i) {
    if (static_cast<uint8_t>(wire[i]) != kIac) continue;
    Require(i + 1 < wire.size() && static_cast<uint8_t>(wire[i + 1]) == kIac, "every 0xFF goes doubled", wire);
    ++i;
  }
  Received back;
  TelnetReceiveBytes(back.state, wire, back.data, back.replies);
  Require(back.replies.empty() && back.state.receive == TelnetReceive::kData, "encoded data holds no command",
          wire);
  Require(back.data == ReadBack(data, binary), "encoded data reads back as itself", data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t choices = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool opened = (choices & 1) != 0;
  const size_t pieceSize = ((choices >> 2) & 15) + 1;

  Received whole = Start(opened);
  TelnetReceiveBytes(whole.state, bytes, whole.data, whole.replies);
  CheckReceived(whole, bytes);

  Received pieces = Start(opened);
  for (size_t at = 0; at < bytes.size(); at += pieceSize) {
    TelnetReceiveBytes(pieces.state, bytes.substr(at, pieceSize), pieces.data, pieces.replies);
  }
  Require(pieces.data == whole.data && pieces.replies == whole.replies && SameState(pieces.state, whole.state),
          "the same bytes in pieces are read the same", bytes);

  CheckEncoding(bytes, (choices & 2) != 0);
  return 0;
}
