#include "door/telnet.h"

namespace {

using namespace telnet;

// The server's own side of the options it offers.
TelnetOption* ServerSide(TelnetState& state, uint8_t option) {
  switch (option) {
    case kBinary: return &state.binaryOut;
    case kEcho: return &state.echo;
    case kSuppressGoAhead: return &state.sgaOut;
    default: return nullptr;
  }
}

// The client's side of the options the server wants from it. The client
// echoing as well would show every key twice, so its ECHO is refused.
TelnetOption* ClientSide(TelnetState& state, uint8_t option) {
  switch (option) {
    case kBinary: return &state.binaryIn;
    case kSuppressGoAhead: return &state.sgaIn;
    case kNaws: return &state.naws;
    default: return nullptr;
  }
}

void Send(std::string& replies, uint8_t verb, uint8_t option) {
  replies += static_cast<char>(kIac);
  replies += static_cast<char>(verb);
  replies += static_cast<char>(option);
}

// RFC 1143 without the queue: this server never changes its mind, so it
// only ever asks to turn an option on.
void Negotiate(TelnetState& state, uint8_t verb, uint8_t option, std::string& replies) {
  const bool enable = verb == kWill || verb == kDo;
  const bool clientSide = verb == kWill || verb == kWont;
  TelnetOption* side = clientSide ? ClientSide(state, option) : ServerSide(state, option);
  const uint8_t yes = clientSide ? kDo : kWill;
  const uint8_t no = clientSide ? kDont : kWont;
  if (side == nullptr) {
    // Never on here: refuse an offer or request, let a refusal stand.
    if (enable) Send(replies, no, option);
    return;
  }
  switch (*side) {
    case TelnetOption::kNo:
      if (enable) {
        *side = TelnetOption::kYes;
        Send(replies, yes, option);
      }
      break;
    case TelnetOption::kYes:
      if (!enable) {
        *side = TelnetOption::kNo;
        Send(replies, no, option);
      }
      break;
    case TelnetOption::kAsked:
      *side = enable ? TelnetOption::kYes : TelnetOption::kNo;
      break;
  }
}

void Data(TelnetState& state, uint8_t byte, std::string& data) {
  // Enter comes as CR NUL or CR LF; either way it is one CR.
  if (state.afterCr && (byte == 0 || byte == '\n')) {
    state.afterCr = false;
    return;
  }
  state.afterCr = byte == '\r';
  data += static_cast<char>(byte);
}

void Command(TelnetState& state, uint8_t byte, std::string& data) {
  state.receive = TelnetReceive::kData;
  if (byte == kIac) {
    Data(state, kIac, data);
  } else if (byte >= kWill && byte <= kDont) {
    state.verb = byte;
    state.receive = TelnetReceive::kOption;
  } else if (byte == kSb) {
    state.subnegotiationBytes = 0;
    state.subData.clear();
    state.receive = TelnetReceive::kSub;
  }
  // Every other command (NOP, AYT, GA, a stray SE, ...) is dropped.
}

// The option byte, then the first bytes of its data; the rest of a long
// one is counted, not kept.
void SubnegotiationByte(TelnetState& state, uint8_t byte) {
  if (state.subnegotiationBytes == 1) {
    state.subOption = byte;
  } else if (state.subData.size() < 8) {
    state.subData += static_cast<char>(byte);
  }
}

// NAWS: width and height, two bytes each, high byte first. A zero means
// the client does not know; a report of another length is no report.
void SubnegotiationEnd(TelnetState& state) {
  if (state.subOption != kNaws || state.naws != TelnetOption::kYes || state.subnegotiationBytes != 5) return;
  const auto at = [&state](size_t i) { return static_cast<uint8_t>(state.subData[i]); };
  const int columns = at(0) << 8 | at(1);
  const int rows = at(2) << 8 | at(3);
  if (columns == 0 || rows == 0) return;
  state.windowColumns = columns;
  state.windowRows = rows;
  state.windowChanged = true;
}

}  // namespace

std::string TelnetOpening(TelnetState& state) {
  std::string opening;
  const struct {
    TelnetOption* side;
    uint8_t verb;
    uint8_t option;
  } offers[] = {
      {&state.binaryOut, kWill, kBinary}, {&state.binaryIn, kDo, kBinary},
      {&state.echo, kWill, kEcho},        {&state.sgaOut, kWill, kSuppressGoAhead},
      {&state.sgaIn, kDo, kSuppressGoAhead}, {&state.naws, kDo, kNaws},
  };
  for (const auto& offer : offers) {
    if (*offer.side != TelnetOption::kNo) continue;
    *offer.side = TelnetOption::kAsked;
    Send(opening, offer.verb, offer.option);
  }
  return opening;
}

void TelnetReceiveBytes(TelnetState& state, std::string_view bytes, std::string& data, std::string& replies) {
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    switch (state.receive) {
      case TelnetReceive::kData:
        if (byte == kIac) {
          state.receive = TelnetReceive::kCommand;
        } else {
          Data(state, byte, data);
        }
        break;
      case TelnetReceive::kCommand:
        Command(state, byte, data);
        break;
      case TelnetReceive::kOption:
        state.receive = TelnetReceive::kData;
        Negotiate(state, state.verb, byte, replies);
        break;
      case TelnetReceive::kSub:
        if (byte == kIac) {
          state.receive = TelnetReceive::kSubCommand;
        } else if (++state.subnegotiationBytes > kTelnetMaxSubnegotiation) {
          // No end in sight: this is data after all.
          state.receive = TelnetReceive::kData;
          Data(state, byte, data);
        } else {
          SubnegotiationByte(state, byte);
        }
        break;
      case TelnetReceive::kSubCommand:
        if (byte == kSe) {
          state.receive = TelnetReceive::kData;
          SubnegotiationEnd(state);
        } else if (byte == kIac) {
          // An 0xFF inside the option data; past the cap it is data like
          // any other byte.
          if (++state.subnegotiationBytes > kTelnetMaxSubnegotiation) {
            state.receive = TelnetReceive::kData;
            Data(state, kIac, data);
          } else {
            state.receive = TelnetReceive::kSub;
            SubnegotiationByte(state, kIac);
          }
        } else {
          // A command before IAC SE: the subnegotiation was cut short.
          Command(state, byte, data);
        }
        break;
    }
  }
}

void TelnetEncode(const TelnetState& state, std::string_view data, std::string& wire) {
  const bool binary = state.binaryOut == TelnetOption::kYes;
  for (size_t i = 0; i < data.size(); ++i) {
    const auto byte = static_cast<uint8_t>(data[i]);
    wire += data[i];
    if (byte == kIac) {
      wire += data[i];
    } else if (byte == '\r' && !binary && (i + 1 == data.size() || data[i + 1] != '\n')) {
      wire += '\0';
    }
  }
}
