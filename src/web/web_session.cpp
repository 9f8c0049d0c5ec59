#include "web/web_session.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/key_queue.h"
#include "platform/monotonic_clock.h"
#include "platform/platform.h"
#include "platform/session_clock.h"
#include "platform/vga.h"
#include "web/connection_handover.h"
#include "web/session_end.h"
#include "web/typed_text.h"
#include "web/session_token.h"
#include "web/upgrade_request.h"
#include "web/wire.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using WebSocket = websocket::stream<beast::tcp_stream>;

// How long the last frame and END may take to reach the page on the way
// out; a page that does not take them meanwhile loses them, never the file.
constexpr int64_t kEndDrainMicros = 3000000;
constexpr int64_t kStopDrainMicros = 500000;
// Frames sent a second at most, as video shows motion: a fade keeps its
// length in fewer steps and the wire carries about a third of the VGA's 70
// pictures a second. The newest frame always goes out, so the last picture
// of every animation is exact.
constexpr int64_t kFramesPerSecond = 25;
// Keys beyond this many waiting are dropped, as a full keyboard buffer drops them.
constexpr size_t kMaxWaitingKeys = 4096;
// A page that answers no ping for this long is gone.
constexpr auto kWebSocketIdle = std::chrono::seconds(60);
constexpr auto kHandshakeLimit = std::chrono::seconds(10);

// How each of the session's ends shows in the session log.
SessionEnd LoggedEnd(int status) {
  switch (status) {
    case kSessionCompleted: return SessionEnd::kCompleted;
    case kSessionAborted: return SessionEnd::kAborted;
    case kSessionIdle: return SessionEnd::kIdle;
    case kSessionTimeUp: return SessionEnd::kTimeUp;
    case kSessionServerStopping: return SessionEnd::kServerStopping;
    case kSessionConnectionLost:
    case kSessionHandshakeFailed: return SessionEnd::kCarrierLost;
    default: return SessionEnd::kFailed;
  }
}

// The session's end told (its log line), then the process ends without
// running the destructors of what it inherited from the server.
[[noreturn]] void EndProcess(const Platform& platform, int status) {
  platform.ReportEnd(LoggedEnd(status));
  std::fflush(nullptr);
  _exit(status);
}

std::chrono::steady_clock::time_point SteadyAt(int64_t micros) {
  return std::chrono::steady_clock::time_point(std::chrono::microseconds(micros));
}

std::string_view Std(beast::string_view text) { return {text.data(), text.size()}; }
beast::string_view Beast(std::string_view text) { return {text.data(), text.size()}; }

// A WebSocket on a connection's descriptor, or nothing (the descriptor is
// closed then).
std::unique_ptr<WebSocket> StreamOn(net::io_context& ioc, int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  auto stream = std::make_unique<WebSocket>(tcp::socket(ioc));
  beast::error_code ec;
  beast::get_lowest_layer(*stream).socket().assign(address.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), fd, ec);
  if (ec) {
    close(fd);
    return nullptr;
  }
  return stream;
}

// The options of every connection of the session. A page that can come
// back is answered with its protocol.
void Configure(WebSocket& ws, bool pageProtocol) {
  websocket::permessage_deflate deflate;
  deflate.server_enable = true;
  ws.set_option(deflate);
  websocket::stream_base::timeout timeout{};
  timeout.handshake_timeout = kHandshakeLimit;
  timeout.idle_timeout = kWebSocketIdle;
  timeout.keep_alive_pings = true;
  ws.set_option(timeout);
  ws.read_message_max(wire::kMaxKeysMessage);
  ws.binary(true);
  ws.auto_fragment(false);
  if (pageProtocol) {
    ws.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
      response.set(http::field::sec_websocket_protocol, Beast(kPageProtocol));
    }));
  }
}

// The upgrade request a page coming back sent, as the server handed it on.
std::optional<HttpRequest> ParseRequest(std::string_view text) {
  http::request_parser<http::empty_body> parser;
  parser.eager(true);
  beast::error_code ec;
  parser.put(net::buffer(text.data(), text.size()), ec);
  if (ec || !parser.is_header_done()) return std::nullopt;
  return parser.release();
}

class WebPlatform : public Platform {
 public:
  WebPlatform(int socketFd, const WebSessionSetting& setting)
      : signals_(ioc_), refreshTimer_(ioc_), handover_(ioc_), limits_(setting.limits), token_(setting.token) {
    sessionEnded = setting.program.sessionEnded;
    ws_ = StreamOn(ioc_, socketFd);
    if (!ws_) Finish(kSessionConnectionLost);
    if (setting.handoverFd >= 0) handover_.assign(setting.handoverFd);
    keys_.limit = kMaxWaitingKeys;
  }

  // Accepts the WebSocket and starts reading keys and end signals.
  void Accept(const UpgradeRequest& upgrade) {
    sigset_t endSignals;
    sigemptyset(&endSignals);
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&endSignals, signalNumber);
    const int signalFd = signalfd(-1, &endSignals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signalFd >= 0) {
      signals_.assign(signalFd);
      signals_.async_wait(net::posix::descriptor_base::wait_read, [this](beast::error_code ec) {
        if (!ec) stopping_ = true;
      });
    }

    const OfferedProtocols offered = ReadOfferedProtocols(Std(upgrade.message[http::field::sec_websocket_protocol]));
    reclaimable_ = offered.page && handover_.is_open() && !token_.empty();
    Configure(*ws_, offered.page);

    bool accepted = false, failed = false;
    ws_->async_accept(upgrade.message, [&](beast::error_code ec) { (ec ? failed : accepted) = true; });
    while (!accepted && !failed && !stopping_) ioc_.run_one();
    if (!accepted) Finish(stopping_ ? kSessionServerStopping : kSessionHandshakeFailed);
    clock_ = StartSessionClock(NowMicros(), limits_.sessionMicros, limits_.idleMicros);
    if (reclaimable_) {
      waiting_.push_back(wire::EncodeSessionToken(token_));
      WatchHandover();
    }
    Read();
    SendNext();
  }

  // The session ends: its channel is closed first, so that a page coming
  // back from now on gets a new session instead of a process on its way out.
  [[noreturn]] void Finish(int status) {
    beast::error_code ignored;
    handover_.close(ignored);
    EndProcess(*this, status);
  }

  int64_t NowMicros() override { return MonotonicMicros(); }

  bool TakeKey(std::string& key) override {
    Poll();
    return TakeQueuedKey(keys_, key, tapTargets);
  }

  void DiscardKeys() override {
    Poll();
    keys_.waiting.clear();
  }

  bool WaitUntil(int64_t deadlineMicros, bool wakeOnKey) override {
    return WaitForKeyUntil(keys_, deadlineMicros, wakeOnKey, [this](int64_t until) { RunOnce(until); });
  }

  void Idle() override {
    if (!KeyReady(keys_)) RunOnce(-1);
  }

  // The newest frame wins: while a message is on its way, a newer frame
  // only replaces the one waiting, and what goes next is the difference
  // between what the page has and the newest.
  void Present(const Frame& frame) override {
    latest_ = frame;
    haveLatest_ = true;
    SendNext();
    Poll();
  }

  bool IsInteractive() override { return true; }

  std::function<std::string(const StoredApplication&)> samplesOffer;  // the program's, where set

  [[noreturn]] void Exit(int status) override {
    if (status == 0) End(wire::EndHow::kProgramEnded, fileSent_ ? kSessionCompleted : kSessionAborted);
    End(wire::EndHow::kFailure, status > 0 && status < 126 ? status : 1);
  }

  void Deliver(const StoredApplication& stored) override {
    if (stored.fileName.empty() || stored.fileName.size() > wire::kMaxFileName) return;
    waiting_.push_back(wire::EncodeFile(stored.fileName, stored.bytes));
    fileSent_ = true;
    if (samplesOffer) {
      if (const std::string offer = samplesOffer(stored); !offer.empty()) waiting_.push_back(wire::EncodeSamples(offer));
    }
    SendNext();
  }

  // The page offers the copy all the same and says it was not stored.
  void DeliverUnstored(const StoredApplication& copy) override {
    if (copy.fileName.empty() || copy.fileName.size() > wire::kMaxFileName) return;
    waiting_.push_back(wire::EncodeUnstoredFile(copy.fileName, copy.bytes));
    SendNext();
  }

 private:
  // Each connection's handlers are told from the link they belong to: one
  // that was replaced is over, whatever its last handlers say.
  void Read() {
    ws_->async_read(*readBuffer_, [this, link = link_, buffer = readBuffer_](beast::error_code ec, size_t) {
      if (link != link_) return;
      if (ec) {
        (ec == websocket::error::message_too_big ? badMessage_ : lost_) = true;
        return;
      }
      const std::string_view message(static_cast<const char*>(buffer->data().data()), buffer->size());
      const bool taken = ws_->got_binary() && (TakeTap(message) || TakeText(message) || TakeKeys(message));
      buffer->consume(buffer->size());
      if (!taken) {
        badMessage_ = true;
        return;
      }
      SessionKeyPressed(clock_, NowMicros());
      SendNext();  // a key clears the idle warning
      Read();
    });
  }

  // TEXT's characters go into the queue as keys; a character with no form
  // rings the page's bell, as a terminal's bell rings for it. False when
  // it is no well-formed TEXT.
  bool TakeText(std::string_view message) {
    if (message.empty() || static_cast<uint8_t>(message[0]) != wire::kText) return false;
    std::optional<TypedText> typed = TypeText(message);
    if (!typed) return false;
    if (typed->bell) {
      waiting_.push_back(std::string(1, static_cast<char>(wire::kBell)));
      SendNext();
    }
    for (const std::string& key : typed->keys) QueueKey(keys_, key);
    return true;
  }

  // A KEYS message's keys go into the queue; false when it is no well-formed KEYS.
  bool TakeKeys(std::string_view message) {
    const auto keys = wire::DecodeKeys(message);
    if (!keys) return false;
    for (const std::string& key : *keys) QueueKey(keys_, key);
    return true;
  }

  // A TAP waits in the queue behind the keys before it and becomes keys
  // when the program comes to it; false when it is no well-formed TAP.
  bool TakeTap(std::string_view message) {
    const auto cell = wire::DecodeTap(message);
    if (cell) QueueTap(keys_, *cell);
    return cell.has_value();
  }

  // Row 25 warns a minute before the idle limit, as in a door; the
  // program's own screen is left as it is.
  bool IdleWarningDue(int64_t now) const {
    return now >= clock_.lastKeyMicros + limits_.idleMicros - limits_.idleWarningMicros;
  }

  Frame Shown() const {
    Frame shown = latest_;
    if (IdleWarningDue(MonotonicMicros())) OverlayRowWarning(shown, kIdleWarningText, kScreenRows);
    return shown;
  }

  // The page is gone. A page that can come back is waited for, as long as
  // the limits allow (the idle limit and the hour keep counting); one that
  // does not come back ends the session as a lost line ends a call.
  void AwaitReclaim() {
    if (!reclaimable_) Finish(kSessionConnectionLost);  // nobody to tell; nothing is written
    const int64_t until = NowMicros() + limits_.reclaimMicros;
    while (lost_) {
      if (stopping_) Finish(kSessionServerStopping);
      const int64_t now = NowMicros();
      if (SessionIdle(clock_, now)) Finish(kSessionIdle);
      if (SessionTimeUp(clock_, now)) Finish(kSessionTimeUp);
      if (now >= until) Finish(kSessionConnectionLost);
      ioc_.run_one_until(SteadyAt(std::min(until, SessionDeadline(clock_))));
      if (ioc_.stopped()) ioc_.restart();
    }
  }

  void WatchHandover() {
    handover_.async_wait(net::posix::descriptor_base::wait_read, [this](beast::error_code ec) {
      if (ec) return;
      HandedConnection handed = TakeHandedConnection(handover_.native_handle());
      if (handed.channelClosed) return;  // the server is gone; the session ends with it
      if (handed.fd >= 0) Join(handed.fd, handed.request);
      WatchHandover();
    });
  }

  // The page came back with the token: the newest connection wins. Its
  // handshake is completed here; then it gets the token and a whole frame,
  // and the connection it replaces is closed.
  void Join(int fd, const std::string& requestText) {
    std::optional<HttpRequest> request = ParseRequest(requestText);
    if (!request) {
      close(fd);
      return;
    }
    std::unique_ptr<WebSocket> joining = StreamOn(ioc_, fd);
    if (!joining) return;
    Retire(std::move(joining_));
    joining_ = std::move(joining);
    joiningRequest_ = std::move(*request);
    Configure(*joining_, true);
    joining_->async_accept(joiningRequest_, [this, stream = joining_.get()](beast::error_code ec) {
      if (stream != joining_.get()) return;
      if (ec) {
        Retire(std::move(joining_));
        return;
      }
      if (lost_) {
        Retire(std::move(ws_));
      } else {
        SayTakenOver(std::move(ws_));
      }
      ws_ = std::move(joining_);
      ++link_;
      readBuffer_ = std::make_shared<beast::flat_buffer>();
      lost_ = false;
      writing_ = false;
      haveSent_ = false;  // the next frame is whole: the screen comes back exactly
      lastFrameRefresh_ = -1;
      std::erase_if(waiting_, [](const std::string& message) { return !message.empty() && message[0] == wire::kSessionToken; });
      waiting_.push_front(wire::EncodeSessionToken(token_));
      Read();
      SendNext();
    });
  }

  // A connection that is over is closed at once; its stream is kept, as
  // its last handlers may still run.
  void Retire(std::unique_ptr<WebSocket> stream) {
    if (!stream) return;
    beast::error_code ignored;
    beast::get_lowest_layer(*stream).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(*stream).socket().close(ignored);
    retired_.push_back(std::move(stream));
  }

  // A page still connected whose session went on in another tab is told
  // so, and does not try to come back.
  void SayTakenOver(std::unique_ptr<WebSocket> stream) {
    WebSocket& replaced = *stream;
    retired_.push_back(std::move(stream));
    replaced.async_close(websocket::close_reason(wire::kTakenOverCloseCode), [](beast::error_code) {});
  }

  // Sends what is waiting first (a file, the end), then the newest frame,
  // at most kFramesPerSecond a second.
  void SendNext() {
    if (writing_ || lost_) return;
    auto outgoing = std::make_shared<std::string>();
    if (!waiting_.empty()) {
      *outgoing = std::move(waiting_.front());
      waiting_.pop_front();
    } else if (const Frame shown = Shown(); haveLatest_ && (!haveSent_ || !(shown == sent_))) {
      const int64_t refresh = NowMicros() * kFramesPerSecond / 1000000;
      if (refresh <= lastFrameRefresh_) {
        WaitForRefresh();
        return;
      }
      lastFrameRefresh_ = refresh;
      *outgoing = wire::EncodeFrame(haveSent_ ? &sent_ : nullptr, shown);
      sent_ = shown;
      haveSent_ = true;
      if (outgoing->empty()) return;
    } else {
      return;
    }
    writing_ = true;
    // The message lives with its write: a write on a connection replaced
    // meanwhile may still hold it.
    ws_->async_write(net::buffer(*outgoing), [this, outgoing, link = link_](beast::error_code ec, size_t) {
      if (link != link_) return;
      writing_ = false;
      if (ec) {
        lost_ = true;
        return;
      }
      SendNext();
    });
  }

  void WaitForRefresh() {
    if (refreshArmed_) return;
    refreshArmed_ = true;
    const int64_t nextRefreshMicros = ((lastFrameRefresh_ + 1) * 1000000 + kFramesPerSecond - 1) / kFramesPerSecond;
    refreshTimer_.expires_at(SteadyAt(nextRefreshMicros));
    refreshTimer_.async_wait([this](beast::error_code) {
      refreshArmed_ = false;
      SendNext();
    });
  }

  bool Sending() const { return writing_ || !waiting_.empty() || (haveLatest_ && (!haveSent_ || !(Shown() == sent_))); }

  void Poll() {
    ioc_.poll();
    if (ioc_.stopped()) ioc_.restart();
    CheckEnds();
  }

  // Runs what is ready, or waits for the next event until untilMicros
  // (-1: no limit) or the session's own limits.
  void RunOnce(int64_t untilMicros) {
    int64_t wakeAt = SessionDeadline(clock_);
    if (untilMicros >= 0) wakeAt = std::min(wakeAt, untilMicros);
    const int64_t warnAt = clock_.lastKeyMicros + limits_.idleMicros - limits_.idleWarningMicros;
    if (warnAt > NowMicros()) wakeAt = std::min(wakeAt, warnAt);
    ioc_.run_one_until(SteadyAt(wakeAt));
    if (ioc_.stopped()) ioc_.restart();
    CheckEnds();
    SendNext();  // the idle warning, when it is due
  }

  void CheckEnds() {
    if (lost_) AwaitReclaim();
    if (badMessage_) End(wire::EndHow::kFailure, kSessionBadMessage);
    if (stopping_) End(wire::EndHow::kServerStopping, kSessionServerStopping);
    const int64_t now = NowMicros();
    if (SessionIdle(clock_, now)) End(wire::EndHow::kIdle, kSessionIdle);
    if (SessionTimeUp(clock_, now)) End(wire::EndHow::kTimeUp, kSessionTimeUp);
  }

  // The newest frame, then END, then the closing handshake, each while the
  // page takes them within the time left; then the process ends.
  [[noreturn]] void End(wire::EndHow how, int exitStatus) {
    beast::error_code ignored;
    handover_.close(ignored);  // no page comes back to a session that ends
    const int64_t until = NowMicros() + (how == wire::EndHow::kServerStopping ? kStopDrainMicros : kEndDrainMicros);
    const auto runWhile = [&](auto busy) {
      while (busy() && !lost_ && NowMicros() < until) {
        ioc_.run_one_until(SteadyAt(until));
        if (ioc_.stopped()) ioc_.restart();
      }
    };
    if (how != wire::EndHow::kFailure || exitStatus != kSessionBadMessage) {
      SendNext();
      runWhile([this] { return Sending(); });
    }
    waiting_.push_back(wire::EncodeEnd(how));
    SendNext();
    runWhile([this] { return Sending(); });
    bool closed = false;
    if (!lost_ && NowMicros() < until) {
      const auto code = exitStatus == kSessionBadMessage ? websocket::close_code::policy_error
                        : how == wire::EndHow::kServerStopping ? websocket::close_code::going_away
                                                                : websocket::close_code::normal;
      ws_->async_close(code, [&closed](beast::error_code) { closed = true; });
      runWhile([&closed] { return !closed; });
    }
    Finish(exitStatus);
  }

  net::io_context ioc_;
  std::unique_ptr<WebSocket> ws_;
  std::unique_ptr<WebSocket> joining_;  // a page coming back, during its handshake
  HttpRequest joiningRequest_;
  std::vector<std::unique_ptr<WebSocket>> retired_;
  int link_ = 0;  // which connection is the page's now
  net::posix::stream_descriptor signals_;
  net::steady_timer refreshTimer_;
  net::posix::stream_descriptor handover_;
  WebSessionLimits limits_;
  std::string token_;
  bool reclaimable_ = false;
  std::shared_ptr<beast::flat_buffer> readBuffer_ = std::make_shared<beast::flat_buffer>();  // the link's own
  KeyQueue keys_;
  SessionClock clock_;
  Frame latest_;
  Frame sent_;
  bool haveLatest_ = false;
  bool haveSent_ = false;
  std::deque<std::string> waiting_;  // the token, FILE, BELL, SAMPLES and END, sent before any newer frame
  bool writing_ = false;
  int64_t lastFrameRefresh_ = -1;  // the frame period the last frame went out in
  bool refreshArmed_ = false;
  bool fileSent_ = false;
  bool lost_ = false;
  bool badMessage_ = false;
  bool stopping_ = false;
};

}  // namespace

void RunWebSession(int socketFd, const UpgradeRequest& request, const WebSessionSetting& setting) {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);  // a file-size limit shows as a failed write (EFBIG), as in a terminal
  if (setting.program.started) setting.program.started(setting.facts);
  // The platform lives until the process ends; nothing tears it down.
  auto* platform = new WebPlatform(socketFd, setting);
  platform->samplesOffer = setting.program.samplesOffer;
  SetActivePlatform(platform);
  platform->Accept(request);
  setting.program.run();
  std::abort();  // the program ends the process; it never comes back here
}
