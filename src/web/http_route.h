// Routes: HTTP requests under a path prefix that the page's files and the
// session's WebSocket do not answer, each handled in a process of its own.
// The server reads and checks the request's head, forks, and the handler
// runs in the new process with the connection: it reads the body as a
// stream of chunks and sends one reply, and the process ends. Plain values
// only, so that the handlers above the web front never see Beast.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct HttpField {
  std::string name;
  std::string value;
};

// The head of a request as the server read and checked it.
struct HttpRequestHead {
  std::string method;  // "GET", "POST", ...
  std::string target;  // as sent: "/samples/upload?x=1"
  std::string path;    // the target without its query: "/samples/upload"
  std::vector<HttpField> fields;
  // The browser's address: the peer's, or where the peer is a trusted
  // proxy, the last address of its X-Forwarded-For.
  std::string from;
  uint64_t contentLength = 0;  // the body's size; a request with a body always says it
};

// The value of the first field of that name (any case), or nothing.
std::optional<std::string_view> FieldValue(const HttpRequestHead& head, std::string_view name);

struct HttpReply {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::vector<HttpField> fields;  // added to the server's own (security headers, length, ...)
  std::string body;
  // Where set, the reply's body is this file, streamed from disk; body is then unused.
  std::string filePath;
};

// How a read of the body went.
enum class BodyRead {
  kChunk,    // chunk holds the next bytes
  kEnd,      // the whole body was read
  kTimeout,  // the time limit passed, or the caller stopped sending
  kClosed,   // the caller went away before the body's end
};

// What a handler can do with its request: read the body chunk by chunk
// (never more than the route's limit, which the server checked against the
// request's Content-Length), and send its one reply. Send returns false
// when the reply could not be sent whole.
struct HttpExchange {
  std::function<BodyRead(std::string& chunk)> readBody;
  std::function<bool(const HttpReply& reply)> send;
};

using HttpRouteHandler = std::function<void(const HttpRequestHead& head, HttpExchange& exchange)>;

struct HttpRoute {
  std::string prefix;         // "/samples": that path and every path under it
  uint64_t maxBodyBytes = 0;  // larger bodies are told 413 before a process starts
  HttpRouteHandler handler;   // runs in the request's own process
};

// The first route whose prefix is the path or a folder above it, or null.
const HttpRoute* FindRoute(const std::vector<HttpRoute>& routes, std::string_view path);
