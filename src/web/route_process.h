// The process of one routed request, forked by the server: the handler
// reads the body and sends its reply on the connection, then the process
// ends. For the server's source alone.
#pragma once

#include <chrono>
#include <string>

#include "web/http_route.h"

// The security headers every reply of the server carries, the page's and a
// route's alike.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'self'; "
    "frame-ancestors 'none'; base-uri 'none'; form-action 'none'";

// fd is the connection; early holds the body's bytes the server had already
// read with the head. The whole exchange, body and reply, ends within
// timeLimit: the process is killed past it.
[[noreturn]] void RunRouteProcess(int fd, const HttpRequestHead& head, std::string early, const HttpRoute& route,
                                  std::chrono::seconds timeLimit);

// The reply's head as sent: status line, the server's fields, the reply's own.
std::string ReplyHead(const HttpReply& reply, uint64_t length);
