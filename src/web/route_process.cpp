/*
 * Runs one routed request in its forked process. RunRouteProcess sets a hard alarm, builds the
 * HttpExchange whose readBody and send close over one BodyState, calls the handler, answers 500 if
 * it never replied, drains what is left of the body and exits. Reads and writes share the state's
 * deadline, so the whole exchange ends within timeLimit.
 */
#include "web/route_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/beast/http/status.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// The caller must send something at least this often while its body comes.
constexpr auto kQuietLimit = std::chrono::seconds(60);
// The largest chunk readBody returns, and the buffer size when a file is streamed.
constexpr size_t kChunkBytes = 64 * 1024;
// After the reply, what is left of a body the handler did not read is
// taken and dropped for a moment, so that closing does not reset the
// connection before the browser has read the reply.
constexpr auto kDrainLimit = std::chrono::seconds(2);
// Caps how much unread body CloseGently throws away before closing anyway.
constexpr uint64_t kMaxDrainBytes = 1024 * 1024;

// Waits for fd to be ready for events until deadline; false past it.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  // The time left is worked out again on each pass, so an interrupted poll never stretches the
  // deadline. Readiness includes hang-up and errors, since only the count is checked; the caller's
  // next send or recv then sees them.
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd one{fd, events, 0};
    const int ready = poll(&one, 1, static_cast<int>(left));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// Loops over partial sends; EAGAIN or EINTR waits for room until the deadline, any other error
// gives false.
bool SendAll(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<size_t>(sent));
    } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// early holds body bytes the server read with the head; left counts the bytes of Content-Length
// not yet given to the handler.
struct BodyState {
  int fd = -1;
  std::string early;
  uint64_t left = 0;
  bool continueSent = true;  // false while a "100 Continue" is owed
  Clock::time_point deadline;
};

// Order matters: the early bytes go out first, the 100 Continue is sent only when the body is next
// read from the socket, then recv. For Content-Length 100 with 30 early bytes, the first call
// returns those 30 (left 70); the next reads up to 70.
BodyRead ReadChunk(BodyState& state, std::string& chunk) {
  chunk.clear();
  if (state.left == 0) return BodyRead::kEnd;
  if (!state.early.empty()) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(state.early.size(), state.left));
    chunk = state.early.substr(0, take);
    state.early.clear();
    state.left -= take;
    return BodyRead::kChunk;
  }
  if (!state.continueSent) {
    state.continueSent = true;
    if (!SendAll(state.fd, "HTTP/1.1 100 Continue\r\n\r\n", state.deadline)) return BodyRead::kClosed;
  }
  chunk.resize(static_cast<size_t>(std::min<uint64_t>(kChunkBytes, state.left)));
  for (;;) {
    const ssize_t got = recv(state.fd, chunk.data(), chunk.size(), 0);
    if (got > 0) {
      chunk.resize(static_cast<size_t>(got));
      state.left -= static_cast<uint64_t>(got);
      return BodyRead::kChunk;
    }
    if (got == 0) return BodyRead::kClosed;
    if (errno != EAGAIN && errno != EINTR) return BodyRead::kClosed;
    // Each wait lasts until the overall deadline or kQuietLimit from now, whichever comes first,
    // so a caller that stops sending times out without using up the whole limit.
    const Clock::time_point quiet = std::min(state.deadline, Clock::now() + kQuietLimit);
    if (!WaitFor(state.fd, POLLIN, quiet)) {
      chunk.clear();
      return BodyRead::kTimeout;
    }
  }
}

bool SendReply(int fd, const HttpReply& reply, Clock::time_point deadline) {
  if (reply.filePath.empty()) {
    return SendAll(fd, ReplyHead(reply, reply.body.size()), deadline) && SendAll(fd, reply.body, deadline);
  }
  // O_NOFOLLOW refuses a symbolic link as the last part of the path; such a path, a missing file
  // or one that is not a regular file gets a 404 reply instead.
  const int file = open(reply.filePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  struct stat about {};
  if (file < 0 || fstat(file, &about) != 0 || !S_ISREG(about.st_mode)) {
    if (file >= 0) close(file);
    HttpReply missing;
    missing.status = 404;
    missing.body = "Not found\n";
    return SendReply(fd, missing, deadline);
  }
  // Content-Length comes from the size fstat gave, so the loop sends exactly that many bytes or
  // reports the reply as not whole.
  bool whole = SendAll(fd, ReplyHead(reply, static_cast<uint64_t>(about.st_size)), deadline);
  std::string chunk(kChunkBytes, '\0');
  uint64_t left = static_cast<uint64_t>(about.st_size);
  while (whole && left > 0) {
    const ssize_t got = read(file, chunk.data(), static_cast<size_t>(std::min<uint64_t>(chunk.size(), left)));
    if (got <= 0) {
      whole = false;  // the file shrank: the reply cannot be whole
      break;
    }
    left -= static_cast<uint64_t>(got);
    whole = SendAll(fd, std::string_view(chunk.data(), static_cast<size_t>(got)), deadline);
  }
  close(file);
  return whole;
}

// Takes what the caller still sends of its body, briefly, then closes.
void CloseGently(BodyState& state) {
  // Shutting the write side ends the reply for the browser while the body it may still be sending
  // can yet be read.
  shutdown(state.fd, SHUT_WR);
  const Clock::time_point until = std::min(state.deadline, Clock::now() + kDrainLimit);
  char sink[16 * 1024];
  uint64_t drained = 0;
  // Draining stops after kMaxDrainBytes, at the drain deadline, at end of stream or on a real
  // error.
  while (drained < kMaxDrainBytes && WaitFor(state.fd, POLLIN, until)) {
    const ssize_t got = recv(state.fd, sink, sizeof sink, 0);
    if (got <= 0 && !(got < 0 && (errno == EAGAIN || errno == EINTR))) break;
    if (got > 0) drained += static_cast<uint64_t>(got);
  }
  close(state.fd);
}

// Matches field names ignoring case, so a handler's "cache-control" counts as Cache-Control.
bool HasField(const HttpReply& reply, std::string_view name) {
  return std::any_of(reply.fields.begin(), reply.fields.end(), [name](const HttpField& field) {
    return field.name.size() == name.size() &&
           std::equal(name.begin(), name.end(), field.name.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  });
}

}  // namespace

// The reason phrase is Beast's for the status number, so any int the handler sets is sent with
// whatever phrase Beast gives it.
std::string ReplyHead(const HttpReply& reply, uint64_t length) {
  const auto status = static_cast<boost::beast::http::status>(reply.status);
  const auto reason = boost::beast::http::obsolete_reason(status);
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + std::string(reason.data(), reason.size()) + "\r\n";
  head += "Content-Type: " + reply.contentType + "\r\n";
  head += "Content-Length: " + std::to_string(length) + "\r\n";
  // A handler may set its own caching and policy (a page of its own, a
  // file to save); the rest of the security headers are always the server's.
  if (!HasField(reply, "Cache-Control")) {
    // A 200 may be cached but checked again each time; any other status is never stored.
    head += reply.status == 200 ? "Cache-Control: no-cache\r\n" : "Cache-Control: no-store\r\n";
  }
  head += "X-Content-Type-Options: nosniff\r\nX-Frame-Options: DENY\r\nReferrer-Policy: no-referrer\r\n";
  if (!HasField(reply, "Content-Security-Policy")) {
    head += "Content-Security-Policy: " + std::string(kContentSecurityPolicy) + "\r\n";
  }
  if (reply.status == 503) head += "Retry-After: 60\r\n";
  for (const HttpField& field : reply.fields) {
    // A handler's field never splits the head.
    if (field.name.find_first_of("\r\n:") != std::string::npos || field.value.find_first_of("\r\n") != std::string::npos) continue;
    head += field.name + ": " + field.value + "\r\n";
  }
  // Every reply closes the connection, since the process ends after one exchange.
  head += "Connection: close\r\n\r\n";
  return head;
}

// Runs in the forked child and never returns: _exit ends it whether or not the reply was sent
// whole.
void RunRouteProcess(int fd, const HttpRequestHead& head, std::string early, const HttpRoute& route,
                     std::chrono::seconds timeLimit) {
  // The backstop: a handler stuck past the limit ends with its process.
  alarm(static_cast<unsigned>(timeLimit.count()) + 5);
  sigset_t ends;
  sigemptyset(&ends);
  for (int signalNumber : {SIGALRM, SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&ends, signalNumber);
  // These signals are unblocked so they reach this process whatever mask it inherited from the
  // server.
  sigprocmask(SIG_UNBLOCK, &ends, nullptr);
  BodyState state;
  state.fd = fd;
  state.early = std::move(early);
  state.left = head.contentLength;
  const auto expect = FieldValue(head, "Expect");
  // A Continue is owed only when the request has any Expect field and the early bytes do not
  // already cover its body.
  state.continueSent = !(expect && head.contentLength > 0 && state.early.size() < head.contentLength);
  state.deadline = Clock::now() + timeLimit;
  bool replied = false;
  HttpExchange exchange;
  exchange.readBody = [&state](std::string& chunk) { return ReadChunk(state, chunk); };
  exchange.send = [&state, &replied](const HttpReply& reply) {
    // Only the first reply is sent; later calls return false without writing.
    if (replied) return false;
    replied = true;
    return SendReply(state.fd, reply, state.deadline);
  };
  route.handler(head, exchange);
  // A handler that returns without replying leaves the caller a 500.
  if (!replied) {
    HttpReply failed;
    failed.status = 500;
    failed.body = "The request could not be handled\n";
    exchange.send(failed);
  }
  CloseGently(state);
  // _exit, so the forked copy runs none of the server's exit handlers or static destructors.
  _exit(0);
}
