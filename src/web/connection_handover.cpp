/*
 * Passes an accepted connection from the server to a session's process over a unix socket pair.
 * NewHandoverChannel makes the pair, HandOver sends the request bytes the server already read as
 * one message with the connection's descriptor attached, and TakeHandedConnection takes that
 * message at the other end. Neither end blocks, so a full or empty channel returns at once.
 */
#include "web/connection_handover.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Larger than any request the server reads (8 KB of header).
constexpr size_t kMaxHandedRequest = 16 * 1024;

}  // namespace

bool NewHandoverChannel(int ends[2]) {
  // SOCK_SEQPACKET keeps message boundaries, so each receive takes exactly one connection and its
  // request, never part of the next.
  return socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) == 0;
}

bool HandOver(int channel, int connectionFd, std::string_view request) {
  // The receiver reads into a buffer of kMaxHandedRequest bytes, so a longer request would arrive
  // cut short; it is refused here instead.
  if (request.size() > kMaxHandedRequest) return false;
  iovec part{const_cast<char*>(request.data()), request.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &connectionFd, sizeof(int));
  ssize_t sent;
  do {
    sent = sendmsg(channel, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (sent < 0 && errno == EINTR);
  // True only when the whole request went out as one message; a full channel fails with EAGAIN and
  // so gives false.
  return sent == static_cast<ssize_t>(request.size());
}

HandedConnection TakeHandedConnection(int channel) {
  HandedConnection handed;
  std::vector<char> bytes(kMaxHandedRequest);
  iovec part{bytes.data(), bytes.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got;
  do {
    got = recvmsg(channel, &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
  } while (got < 0 && errno == EINTR);
  // Zero bytes means the server's end was closed; any error other than would-block is treated the
  // same way.
  if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
    handed.channelClosed = true;
    return handed;
  }
  // Would-block: nothing is waiting yet, and fd stays -1.
  if (got < 0) return handed;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS && header->cmsg_len == CMSG_LEN(sizeof(int))) {
      std::memcpy(&handed.fd, CMSG_DATA(header), sizeof(int));
    }
  }
  // A message cut short, or without its connection, is no reconnection.
  if (handed.fd >= 0 && (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
    close(handed.fd);
    handed.fd = -1;
  }
  if (handed.fd >= 0) handed.request.assign(bytes.data(), static_cast<size_t>(got));
  return handed;
}
