/*
 * A test client that opens a WebSocket to /session on the loopback server, optionally from a
 * chosen source address and with its own Origin, X-Forwarded-For and protocol headers, then lets a
 * test type keys and wait on what comes back. The handshake runs on the calling thread, and after
 * it a background thread runs the io_context until Drop stops it. Reads decode each message into
 * shared state under the mutex and notify the condition variable. The Wait methods block on
 * predicates over that state. Writes are posted to the io thread and queued there. The plain HTTP
 * helpers each use one short-lived connection.
 */
#include "e2e/web_caller.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <sstream>

#include "e2e/tcp_bytes.h"
#include "platform/cp437.h"
#include "platform/keys.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

// The terminal's key sequences the tests type, in the key table's form.
struct KeyForm {
  std::string_view terminal;
  std::string_view table;
};
// Each entry is tried in turn with starts_with; no terminal form is a prefix of another, so the
// order does not change the result. A lone "\x1b" matches none and is sent as one plain byte.
const KeyForm kKeyForms[] = {
    {"\x1b[A", keys::kUp},   {"\x1b[B", keys::kDown}, {"\x1b[C", keys::kRight},  {"\x1b[D", keys::kLeft},
    {"\x1b[H", keys::kHome}, {"\x1b[F", keys::kEnd},  {"\x1b[5~", keys::kPgUp},  {"\x1b[6~", keys::kPgDn},
    {"\x1b[3~", keys::kDel}, {"\x7f", keys::kBackspace},
};

// UTF-8 text as the code page 437 bytes a keyboard would give, sequences
// of the tests' terminal keys as the key table has them.
std::vector<std::string> KeysOf(std::string_view typed) {
  std::vector<std::string> keys;
  while (!typed.empty()) {
    bool matched = false;
    for (const KeyForm& form : kKeyForms) {
      if (typed.starts_with(form.terminal)) {
        keys.emplace_back(form.table);
        typed.remove_prefix(form.terminal.size());
        matched = true;
        break;
      }
    }
    if (matched) continue;
    // A NUL starts a two-byte key. If the NUL is the last byte, substr yields just that byte and
    // remove_prefix takes one.
    if (typed.front() == '\0') {  // already a zero and a scan code
      keys.emplace_back(typed.substr(0, 2));
      typed.remove_prefix(std::min<size_t>(2, typed.size()));
      continue;
    }
    size_t length = 1;
    const auto lead = static_cast<uint8_t>(typed.front());
    // Lead bytes give the sequence length: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4. Bytes below
    // 0xC0, continuation bytes included, are taken one at a time.
    if (lead >= 0xC0) length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // A sequence cut short at the end of the text is clamped to what remains.
    length = std::min(length, typed.size());
    const std::string cp437 = length == 1 ? std::string(typed.substr(0, 1)) : Utf8ToCp437(typed.substr(0, length));
    // Every byte of the conversion becomes a key of its own.
    for (char byte : cp437) keys.emplace_back(1, byte);
    typed.remove_prefix(length);
  }
  return keys;
}


}  // namespace

struct WebCaller::Impl {
  net::io_context ioc;
  websocket::stream<tcp::socket> ws{ioc};
  beast::flat_buffer readBuffer;
  // Each entry is a message and whether it goes as a text frame. It is touched only on the io
  // thread, through posted handlers and write completions.
  std::deque<std::pair<std::string, bool>> outgoing;
  // Keeps at most one async_write in flight; the next one starts from the completion handler.
  bool writing = false;
  std::thread thread;
  // The size of the serialized handshake answer, which WireBytes subtracts from the socket's
  // count.
  int64_t bytesAtHandshake = 0;
  int64_t bytesReceived = 0;  // as TCP counted them when the last message was read

  // Guards the fields below it, which the io thread writes and the test thread reads.
  mutable std::mutex mutex;
  std::condition_variable changed;
  Frame screen;
  std::vector<wire::FileMessage> files;
  std::vector<wire::FileMessage> unstoredFiles;
  std::vector<std::string> samplesOffers;
  std::optional<wire::EndHow> end;
  std::string token;
  std::string answeredProtocol;
  bool closed = false;
  int64_t messages = 0;
  int64_t bells = 0;
  std::chrono::steady_clock::time_point lastMessage = std::chrono::steady_clock::now();

  // On any error it marks the connection closed and does not re-arm, so reading ends for good.
  // Otherwise the first decoder that matches wins, and the read is armed again while the lock is
  // still held.
  void Read() {
    ws.async_read(readBuffer, [this](beast::error_code ec, size_t) {
      std::lock_guard lock(mutex);
      if (ec) {
        closed = true;
        changed.notify_all();
        return;
      }
      bytesReceived = TcpBytesReceived(ws.next_layer().native_handle());
      const std::string message = beast::buffers_to_string(readBuffer.data());
      // Empties the buffer so that the next message does not begin with this one's bytes.
      readBuffer.consume(readBuffer.size());
      ++messages;
      lastMessage = std::chrono::steady_clock::now();
      if (!message.empty() && message[0] == wire::kFrame) {
        wire::ApplyFrame(message, screen);
      } else if (auto file = wire::DecodeFile(message)) {
        files.push_back(std::move(*file));
      } else if (auto unstored = wire::DecodeUnstoredFile(message)) {
        unstoredFiles.push_back(std::move(*unstored));
      } else if (auto how = wire::DecodeEnd(message)) {
        end = how;
      } else if (!message.empty() && message[0] == wire::kSamples) {
        samplesOffers.push_back(message.substr(1));
      } else if (message.size() == 1 && message[0] == static_cast<char>(wire::kBell)) {
        ++bells;
      } else if (auto token = wire::DecodeSessionToken(message)) {
        this->token = *token;
      }
      changed.notify_all();
      Read();
    });
  }

  // The buffer points at the deque's front string, which stays in place until the handler pops it,
  // because emplace_back on a deque keeps references to existing elements. The write error is
  // ignored and the message is dropped either way.
  void Write() {
    if (writing || outgoing.empty()) return;
    writing = true;
    ws.text(outgoing.front().second);
    ws.async_write(net::buffer(outgoing.front().first), [this](beast::error_code, size_t) {
      writing = false;
      outgoing.pop_front();
      Write();
    });
  }

  // The predicate runs under the mutex. The result is false if the timeout passes first.
  template <class Condition>
  bool WaitUntil(Condition condition, int timeoutMs) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), condition);
  }
};

// Any failure returns early with connected_ false and no thread, so Drop and the destructor do
// nothing.
WebCaller::WebCaller(int port, const WebCallerOptions& options) : impl_(std::make_unique<Impl>()) {
  beast::error_code ec;
  const std::string host = "127.0.0.1:" + std::to_string(port);
  // The socket is opened explicitly only when an option must be set before connect; otherwise
  // connect opens it.
  if (options.stalled || !options.from.empty()) impl_->ws.next_layer().open(tcp::v4(), ec);
  if (options.stalled) {
    // A small window, so that what the server sends soon has nowhere to go.
    impl_->ws.next_layer().set_option(net::socket_base::receive_buffer_size(4096), ec);
  }
  if (!options.from.empty()) impl_->ws.next_layer().bind(tcp::endpoint(net::ip::make_address(options.from), 0), ec);
  impl_->ws.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port)), ec);
  if (ec) return;
  websocket::permessage_deflate deflate;
  deflate.client_enable = options.deflate;
  impl_->ws.set_option(deflate);
  const std::string origin = options.origin.empty() ? "http://" + host : options.origin;
  impl_->ws.set_option(websocket::stream_base::decorator(
      [origin, forwarded = options.forwardedFor, protocols = options.protocols](websocket::request_type& request) {
        request.set(http::field::origin, origin);
        if (!forwarded.empty()) request.set("X-Forwarded-For", forwarded);
        if (!protocols.empty()) request.set(http::field::sec_websocket_protocol, protocols);
      }));
  websocket::response_type response;
  // Runs synchronously, before any thread exists, so the fields set below need no lock.
  impl_->ws.handshake(response, host, "/session", ec);
  if (ec) return;
  connected_ = true;
  impl_->answeredProtocol = std::string(response[http::field::sec_websocket_protocol]);
  // The handshake's answer as it came, which TCP counted before the messages.
  std::ostringstream answer;
  answer << response.base();
  impl_->bytesAtHandshake = static_cast<int64_t>(answer.str().size());
  // Binary is the default; Write switches each message to text or binary as its queue entry says.
  impl_->ws.binary(true);
  // A stalled caller never reads, so what the server sends fills the small receive window.
  if (!options.stalled) impl_->Read();
  impl_->thread = std::thread([this] {
    // The work guard keeps run() from returning while nothing is pending, for example when
    // stalled, until Drop stops the context.
    auto work = net::make_work_guard(impl_->ioc);
    impl_->ioc.run();
  });
}

WebCaller::~WebCaller() {
  if (impl_->thread.joinable()) {
    Drop();
  }
}

// For example "\x1b[B\r" becomes two keys, kDown and "\r", encoded into one message.
void WebCaller::Send(std::string_view keys) {
  const std::vector<std::string> table = KeysOf(keys);
  if (!table.empty()) SendRaw(wire::EncodeKeys(table));
}

void WebCaller::SendRaw(std::string_view bytes, bool text) {
  // The bytes are copied into the handler, because the caller's view may not outlive the post.
  net::post(impl_->ioc, [impl = impl_.get(), message = std::string(bytes), text] {
    impl->outgoing.emplace_back(message, text);
    impl->Write();
  });
}

bool WebCaller::WaitForText(std::string_view utf8, int timeoutMs) {
  const std::string cp437 = Utf8ToCp437(utf8);
  // The text must fit within a single row; matches across rows are not found. Rows are 0-based
  // here, and the first byte of each two-byte cell is taken.
  return impl_->WaitUntil(
      [&] {
        for (int row = 0; row < kScreenRows; ++row) {
          std::string text;
          for (int column = 0; column < kScreenColumns; ++column) {
            text += static_cast<char>(impl_->screen.cells[2 * (row * kScreenColumns + column)]);
          }
          if (text.find(cp437) != std::string::npos) return true;
        }
        return false;
      },
      timeoutMs);
}

// Returns once quietMs have passed since the last message, or silently when timeoutMs runs out.
// With no messages yet, the quiet time is counted from construction.
void WebCaller::Settle(int quietMs, int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < until) {
    const auto last = LastMessageAt();
    if (std::chrono::steady_clock::now() - last >= std::chrono::milliseconds(quietMs)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The row is 1-based. NUL glyphs read as spaces.
std::string WebCaller::Row(int row) const {
  std::lock_guard lock(impl_->mutex);
  std::string text;
  for (int column = 0; column < kScreenColumns; ++column) {
    const auto glyph = static_cast<char>(impl_->screen.cells[2 * ((row - 1) * kScreenColumns + column)]);
    text += Cp437ToUtf8(std::string(1, glyph == '\0' ? ' ' : glyph));
  }
  return text;
}

std::string WebCaller::Screen() const {
  std::string text;
  // Each row takes the lock separately, so rows may come from different frames.
  for (int row = 1; row <= kScreenRows; ++row) text += Row(row) + "\n";
  return text;
}

Frame WebCaller::Shown() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->screen;
}

std::optional<wire::EndHow> WebCaller::WaitForEnd(int timeoutMs) {
  // Gives nullopt on timeout or when the connection closed without an end message.
  impl_->WaitUntil([&] { return impl_->end.has_value() || impl_->closed; }, timeoutMs);
  std::lock_guard lock(impl_->mutex);
  return impl_->end;
}

bool WebCaller::WaitForClose(int timeoutMs) {
  return impl_->WaitUntil([&] { return impl_->closed; }, timeoutMs);
}

std::vector<wire::FileMessage> WebCaller::Files() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->files;
}

std::vector<wire::FileMessage> WebCaller::UnstoredFiles() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->unstoredFiles;
}

std::vector<std::string> WebCaller::SamplesOffers() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->samplesOffers;
}

// Socket bytes after the handshake, as of the last message read, not as of now.
int64_t WebCaller::WireBytes() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->bytesReceived - impl_->bytesAtHandshake;
}

int64_t WebCaller::SocketBytes() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->bytesReceived;
}

int64_t WebCaller::Bells() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->bells;
}

int64_t WebCaller::MessagesReceived() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->messages;
}

std::chrono::steady_clock::time_point WebCaller::LastMessageAt() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->lastMessage;
}

// Shutdown and close run on the io thread, so they never race a pending handler. After join the
// thread is no longer joinable, so a second Drop and the destructor do nothing.
void WebCaller::Drop() {
  if (!impl_->thread.joinable()) return;
  net::post(impl_->ioc, [impl = impl_.get()] {
    beast::error_code ignored;
    impl->ws.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
    impl->ws.next_layer().close(ignored);
    impl->ioc.stop();
  });
  impl_->thread.join();
}

namespace {

// Sends one request with keep-alive off. A non-empty origin turns it into a WebSocket upgrade with
// a fixed key. Extra headers are set last and replace any of the same name. Any failure returns a
// default HttpAnswer.
HttpAnswer Request(int port, std::string_view target, std::string_view method, std::string_view origin,
                   const HttpHeaders& headers = {}) {
  HttpAnswer answer;
  net::io_context ioc;
  tcp::socket socket(ioc);
  beast::error_code ec;
  socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port)), ec);
  if (ec) return answer;
  http::request<http::empty_body> request(http::string_to_verb(beast::string_view(method.data(), method.size())),
                                          beast::string_view(target.data(), target.size()), 11);
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  request.keep_alive(false);
  if (!origin.empty()) {
    request.set(http::field::origin, beast::string_view(origin.data(), origin.size()));
    request.set(http::field::connection, "Upgrade");
    request.set(http::field::upgrade, "websocket");
    request.set(http::field::sec_websocket_version, "13");
    request.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
  }
  for (const auto& [name, value] : headers) request.set(name, value);
  http::write(socket, request, ec);
  if (ec) return answer;
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // A HEAD answer carries no body even if it declares a length, so the parser must not wait for
  // one.
  parser.skip(method == "HEAD");
  http::read(socket, buffer, parser, ec);
  if (ec) return answer;
  answer.status = static_cast<int>(parser.get().result_int());
  answer.contentType = std::string(parser.get()[http::field::content_type]);
  answer.body = parser.get().body();
  answer.contentEncoding = std::string(parser.get()[http::field::content_encoding]);
  answer.etag = std::string(parser.get()[http::field::etag]);
  answer.vary = std::string(parser.get()[http::field::vary]);
  answer.cacheControl = std::string(parser.get()[http::field::cache_control]);
  return answer;
}

}  // namespace

HttpAnswer HttpGet(int port, std::string_view target, std::string_view method) {
  return Request(port, target, method, "");
}

HttpAnswer HttpGetWith(int port, std::string_view target, const HttpHeaders& headers, std::string_view method) {
  return Request(port, target, method, "", headers);
}

HttpAnswer UpgradeAnswer(int port, std::string_view origin, std::string_view target) {
  return Request(port, target, "GET", origin);
}

std::string WebCaller::WaitForToken(int timeoutMs) {
  // Gives an empty string if no token arrived in time.
  impl_->WaitUntil([&] { return !impl_->token.empty(); }, timeoutMs);
  std::lock_guard lock(impl_->mutex);
  return impl_->token;
}

// Read without the lock, since it is written only during construction, before the thread starts.
std::string WebCaller::AnsweredProtocol() const { return impl_->answeredProtocol; }
