// How the server hands a page that comes back with its token to the
// session's process that waits for it: over a unix socket pair kept for
// each session, one message a connection, the upgrade request as the
// server read it with the connection's descriptor beside it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// A pair of connected sockets: [0] the server's end, [1] the session's.
// False when the system gives none.
bool NewHandoverChannel(int ends[2]);

// Sends the connection and its request; false when the session cannot
// take it (gone, or its channel full). The caller keeps its descriptor.
bool HandOver(int channel, int connectionFd, std::string_view request);

struct HandedConnection {
  bool channelClosed = false;  // the server is gone: nothing more comes
  int fd = -1;                 // -1: nothing this time
  std::string request;
};
// Takes one message waiting on the channel.
HandedConnection TakeHandedConnection(int channel);
