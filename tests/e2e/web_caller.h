// A WebSocket caller of kvr-app --serve, as a page would be: it keeps the
// screen the FRAME messages draw, the files and the end the session sends,
// and types keys as KEYS messages. Its own thread reads; a stalled caller
// reads nothing at all.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "web/wire.h"

struct WebCallerOptions {
  std::string origin;  // empty: the server's own ("http://127.0.0.1:PORT")
  bool stalled = false;  // never reads a message
  bool deflate = true;   // offers permessage-deflate, as browsers do
  std::string from;          // the local address to call from; empty: 127.0.0.1 (127.0.0.2 is another caller)
  std::string forwardedFor;  // an X-Forwarded-For header, as a proxy adds it; empty: none
  // A Sec-WebSocket-Protocol header, as the page offers it ("kvr", or
  // "kvr, kvr.<token>" to come back to a session); empty: none.
  std::string protocols;
};

class WebCaller {
 public:
  WebCaller(int port, const WebCallerOptions& options = {});
  ~WebCaller();
  WebCaller(const WebCaller&) = delete;
  WebCaller& operator=(const WebCaller&) = delete;

  // False when the upgrade was refused (UpgradeAnswer says how).
  bool Connected() const { return connected_; }

  // Keys as a terminal sends them (the tests' VT sequences) or already in
  // the key table's form; each Send is one KEYS message.
  void Send(std::string_view keys);
  // Sends these bytes as one binary message (text: a text message) as they are.
  void SendRaw(std::string_view bytes, bool text = false);

  bool WaitForText(std::string_view utf8, int timeoutMs);
  // Waits until no message came for quietMs, at most timeoutMs.
  void Settle(int quietMs = 300, int timeoutMs = 5000);
  std::string Row(int row) const;  // UTF-8
  std::string Screen() const;
  Frame Shown() const;

  std::optional<wire::EndHow> WaitForEnd(int timeoutMs);
  // True when the server closed the connection within the time.
  bool WaitForClose(int timeoutMs);
  std::vector<wire::FileMessage> Files() const;
  // The last SESSION_TOKEN the session sent, waited for; empty when none came.
  std::string WaitForToken(int timeoutMs);
  // The protocol the handshake's answer named.
  std::string AnsweredProtocol() const;
  // The UNSTORED_FILE messages: files the server could not store.
  std::vector<wire::FileMessage> UnstoredFiles() const;
  // The SAMPLES messages' texts.
  std::vector<std::string> SamplesOffers() const;
  // Payload bytes received on the socket after the handshake's answer, up
  // to the last message read, as TCP counts them (messages compressed, with
  // their frame headers).
  int64_t WireBytes() const;
  // Every byte received on the socket up to the last message read, the
  // handshake's answer included.
  int64_t SocketBytes() const;
  // The BELL messages received: characters typed that have no form.
  int64_t Bells() const;
  int64_t MessagesReceived() const;
  std::chrono::steady_clock::time_point LastMessageAt() const;

  // Drops the connection without a closing handshake, as a closed tab or
  // a lost line does.
  void Drop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool connected_ = false;
};

// One HTTP request to the server: the status and the body.
struct HttpAnswer {
  int status = 0;
  std::string contentType;
  std::string body;
  std::string contentEncoding, etag, vary, cacheControl;
};
HttpAnswer HttpGet(int port, std::string_view target, std::string_view method = "GET");
// The same with these request headers (name, value) added.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;
HttpAnswer HttpGetWith(int port, std::string_view target, const HttpHeaders& headers,
                       std::string_view method = "GET");
// The answer to a WebSocket upgrade request from this Origin, read as plain HTTP.
HttpAnswer UpgradeAnswer(int port, std::string_view origin, std::string_view target = "/session");
