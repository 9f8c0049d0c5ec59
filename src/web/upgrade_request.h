// The WebSocket upgrade request as the server read it, for the server's and
// the session's sources only: the headers of the rest of the program stay
// free of Beast.
#pragma once

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>

using HttpRequest = boost::beast::http::request<boost::beast::http::empty_body>;

struct UpgradeRequest {
  HttpRequest message;
};
