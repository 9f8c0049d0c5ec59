/*
 * QueueOutput appends to the queue and FlushOutput writes what the kernel takes now. Each written
 * run goes through FollowSequence, so link.written tracks the terminal's parser. DrainOutput
 * repeats FlushOutput with poll on the way out. A failed write sets gone, after which nothing is
 * queued or written.
 */
#include "terminal/link/terminal_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

void OpenTerminalLink(TerminalLink& link, int input, int output) {
  link.input = input;
  link.output = output;
  struct stat status {};
  link.socket = fstat(output, &status) == 0 && S_ISSOCK(status.st_mode);
  link.writer = output;
  link.blocking = false;
  if (link.socket) return;
  // A second open of the same terminal or pipe: O_NONBLOCK on it leaves the
  // description the shell shares with us as it was.
  const std::string path = "/proc/self/fd/" + std::to_string(output);
  // If this reopen fails, blocking is set and FlushOutput polls before each small write instead.
  const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (writer >= 0) {
    link.writer = writer;
  } else {
    link.blocking = true;
  }
}

void FlushOutput(TerminalLink& link) {
  size_t sent = 0;
  while (sent < link.queued.size() && !link.gone) {
    const char* bytes = link.queued.data() + sent;
    const size_t length = link.queued.size() - sent;
    if (link.blocking) {
      // Without a non-blocking descriptor, write only what poll says fits.
      pollfd out{link.writer, POLLOUT, 0};
      if (poll(&out, 1, 0) <= 0 || (out.revents & POLLOUT) == 0) break;
    }
    const ssize_t written = link.socket ? send(link.writer, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL)
                                        : write(link.writer, bytes, link.blocking ? std::min<size_t>(length, 256) : length);
    if (written > 0) {
      FollowSequence(link.written, std::string_view(bytes, static_cast<size_t>(written)));
      sent += static_cast<size_t>(written);
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      break;
    } else {
      link.gone = true;
    }
  }
  // The sent bytes are erased once, after the loop, rather than after each write.
  link.queued.erase(0, sent);
}

void QueueOutput(TerminalLink& link, std::string_view bytes) {
  if (link.gone) return;
  link.queued.append(bytes);
  FlushOutput(link);
}

bool OutputPending(const TerminalLink& link) { return !link.queued.empty() && !link.gone; }

bool DrainOutput(TerminalLink& link, int64_t deadlineMicros, int64_t stallMicros, int wakeFd, bool (*interrupted)()) {
  int64_t lastProgress = MonotonicMicros();
  while (OutputPending(link)) {
    const size_t before = link.queued.size();
    FlushOutput(link);
    const int64_t now = MonotonicMicros();
    if (link.queued.size() != before) lastProgress = now;
    if (!OutputPending(link)) break;
    // The stall clock restarts whenever the queue shrinks. The wait ends at the deadline or
    // stallMicros after the last progress, whichever comes first.
    const int64_t until = std::min(deadlineMicros, lastProgress + stallMicros);
    if (now >= until) return false;
    pollfd fds[2] = {{link.writer, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
    const int ready = poll(fds, wakeFd >= 0 ? 2 : 1, static_cast<int>((until - now) / 1000 + 1));
    if (ready > 0 && wakeFd >= 0 && (fds[1].revents & POLLIN) != 0) {
      char drain[64];
      // The wake pipe is emptied so the same bytes do not wake the next poll again.
      while (read(wakeFd, drain, sizeof drain) > 0) {
      }
      if (interrupted != nullptr && interrupted()) return false;
    }
  }
  return !link.gone;
}
