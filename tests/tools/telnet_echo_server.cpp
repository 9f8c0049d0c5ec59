// A telnet server for checking the door's test tools: sends the opening,
// echoes every key, and at each Enter writes what the line held, as hex,
// and what was agreed. "quit" ends it with status 5, a hang-up with 0 and a
// lost connection with 3.
//
// Usage: telnet_echo_server [descriptor]   (default: standard input and output)
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "door/telnet.h"

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

char Flag(TelnetOption option) { return option == TelnetOption::kYes ? '1' : '0'; }

std::string Report(const TelnetState& state, const std::string& line) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string report = "\r\ngot";
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    report += ' ';
    report += kHex[byte >> 4];
    report += kHex[byte & 15];
  }
  report += std::string("\r\nagreed binary out ") + Flag(state.binaryOut) + " in " + Flag(state.binaryIn) +
            " echo " + Flag(state.echo) + " sga out " + Flag(state.sgaOut) + " in " + Flag(state.sgaIn) + "\r\n";
  return report;
}

}  // namespace

int main(int argc, char** argv) {
  const int in = argc > 1 ? std::atoi(argv[1]) : 0;
  const int out = argc > 1 ? in : 1;
  TelnetState state;
  std::string wire = TelnetOpening(state);
  TelnetEncode(state, "telnet echo ready\r\n", wire);
  if (!WriteAll(out, wire)) return 3;
  std::string line;
  for (;;) {
    char buffer[4096];
    const ssize_t got = read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) return 0;
    if (got < 0) {
      std::fprintf(stderr, "telnet echo: read: %s\n", std::strerror(errno));
      return 3;
    }
    std::string data;
    wire.clear();
    TelnetReceiveBytes(state, {buffer, static_cast<size_t>(got)}, data, wire);
    bool quit = false;
    for (const char c : data) {
      if (c != '\r') {
        line += c;
        TelnetEncode(state, std::string_view(&c, 1), wire);
        continue;
      }
      TelnetEncode(state, Report(state, line), wire);
      quit = line == "quit";
      line.clear();
      if (quit) break;
    }
    if (!WriteAll(out, wire)) return 3;
    if (quit) return 5;
  }
}
