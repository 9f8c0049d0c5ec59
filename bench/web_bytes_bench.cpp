// What the browser front sends, counted where the browser reads it: every
// byte that arrives on the socket, HTTP and WebSocket headers included.
//  - the page's files on a first visit (gzip accepted) and on a revisit
//    (each asked again with the ETag it came with);
//  - one whole scripted session as the page speaks it: the menu, the
//    information screen and back, a board application typed a key a message
//    at a typist's pace, the closing pages and the sign-off, with
//    permessage-deflate as browsers offer it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "e2e/board_application.h"
#include "e2e/pty_session.h"
#include "e2e/web_caller.h"
#include "e2e/web_server_process.h"

namespace {

constexpr int kStepMs = 30000;
constexpr int kTypistMs = 80;  // between two keys typed

struct RawAnswer {
  int64_t bytes = 0;  // all of it, as read from the socket
  std::string head;   // the status line and headers
};

// One request on a connection of its own, read to the connection's end.
RawAnswer RawGet(int port, std::string_view path, std::string_view extraHeaders) {
  RawAnswer answer;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) close(fd);
    return answer;
  }
  const std::string request = "GET " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nConnection: close\r\n" + std::string(extraHeaders) + "\r\n";
  if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
    close(fd);
    return answer;
  }
  std::string all;
  char buffer[8192];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<size_t>(got));
  close(fd);
  answer.bytes = static_cast<int64_t>(all.size());
  answer.head = all.substr(0, all.find("\r\n\r\n"));
  return answer;
}

std::string Header(const std::string& head, std::string_view name) {
  const std::string key = "\r\n" + std::string(name) + ": ";
  const size_t at = head.find(key);
  if (at == std::string::npos) return {};
  const size_t from = at + key.size();
  return head.substr(from, head.find("\r\n", from) - from);
}

void MeasurePage(int port) {
  int64_t first = 0, again = 0;
  for (const char* path : {"/", "/samples.js", "/kvr.js", "/vga8x16.bin"}) {
    const RawAnswer fresh = RawGet(port, path, "Accept-Encoding: gzip, deflate, br\r\n");
    const std::string etag = Header(fresh.head, "ETag");
    const RawAnswer revisit =
        RawGet(port, path, "Accept-Encoding: gzip, deflate, br\r\nIf-None-Match: " + etag + "\r\n");
    std::printf("  %-14s first visit %6lld bytes (%s), revisit %4lld bytes (%s)\n", path,
                static_cast<long long>(fresh.bytes), fresh.head.substr(9, 3).c_str(),
                static_cast<long long>(revisit.bytes), revisit.head.substr(9, 3).c_str());
    first += fresh.bytes;
    again += revisit.bytes;
  }
  std::printf("  %-14s first visit %6lld bytes, revisit %4lld bytes\n", "page in all", static_cast<long long>(first),
              static_cast<long long>(again));
}

// Types the text a key a message, as the page sends a typist's keys.
void Type(WebCaller& caller, std::string_view text) {
  for (const char c : text) {
    caller.Send(std::string_view(&c, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(kTypistMs));
  }
}

// From the start to the sign-off. False when a screen did not come.
bool WholeSession(WebCaller& caller) {
  const auto press = [&](std::string_view key) {
    caller.Send(key);
    std::this_thread::sleep_for(std::chrono::milliseconds(kTypistMs));
  };
  if (!caller.WaitForText("board application", kStepMs)) return false;
  caller.Settle();
  press(ptykeys::kDown);
  press(ptykeys::kDown);
  press(ptykeys::kEnter);  // the information screen
  if (!caller.WaitForText("Information about KOLVAR PRODUCTIONS", kStepMs)) return false;
  caller.Settle();
  press(ptykeys::kEnter);  // back on the menu's first item
  if (!caller.WaitForText("board application", kStepMs)) return false;
  caller.Settle();
  press(ptykeys::kDown);
  press(ptykeys::kEnter);
  if (!caller.WaitForText("SysOp General Info", kStepMs)) return false;
  caller.Settle();
  Type(caller, "Zed Nasi");
  press(ptykeys::kEnter);
  Type(caller, "TB");
  press(ptykeys::kEnter);
  caller.Settle();
  for (int page = 1; page <= 4; ++page) {
    press(ptykeys::kPgDn);
    caller.Settle(300, kStepMs);
  }
  if (!caller.WaitForText("Press enter...", kStepMs)) return false;
  press(ptykeys::kEnter);
  if (!caller.WaitForText(" You'll be notified soon.", kStepMs)) return false;
  if (!caller.WaitForText("Press enter...", kStepMs)) return false;
  press(ptykeys::kEnter);
  return caller.WaitForEnd(kStepMs) == wire::EndHow::kProgramEnded && caller.Files().size() == 1;
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("The browser front's bytes as the browser reads them (kvr-app --serve on loopback)\n");
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string());
  if (server.Port() == 0) {
    std::printf("  the server did not start:\n%s\n", server.Log().c_str());
    return 1;
  }
  MeasurePage(server.Port());
  WebCaller caller(server.Port());
  const bool done = WholeSession(caller);
  std::printf("  %-14s %.1f KB in %lld messages, handshake and frame headers included (at most 25 KB)%s\n",
              "whole session", static_cast<double>(caller.SocketBytes()) / 1000.0,
              static_cast<long long>(caller.MessagesReceived()), done ? "" : "  (INCOMPLETE)");
  if (!done) std::printf("%s\n", caller.Screen().c_str());
  return done ? 0 : 1;
}
