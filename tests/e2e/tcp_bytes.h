// What TCP counts for a connected socket, from the kernel's own tcp_info.
#pragma once

#include <cstdint>

// Payload bytes received on the socket so far (acknowledged, read or not).
int64_t TcpBytesReceived(int fd);
