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
#include <string>
#include <vector>

#include "platform/key_queue.h"
#include "platform/monotonic_clock.h"
#include "platform/platform.h"
#include "platform/session_clock.h"
#include "platform/vga.h"
#include "web/session_end.h"
#include "web/upgrade_request.h"
#include "web/wire.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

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

class WebPlatform : public Platform {
 public:
  WebPlatform(int socketFd, const WebSessionLimits& limits, std::function<void(SessionEnd)> ended)
      : ws_(tcp::socket(ioc_)), signals_(ioc_), refreshTimer_(ioc_), limits_(limits) {
    sessionEnded = std::move(ended);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length);
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().assign(address.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), socketFd, ec);
    if (ec) EndProcess(*this, kSessionConnectionLost);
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

    websocket::permessage_deflate deflate;
    deflate.server_enable = true;
    ws_.set_option(deflate);
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = kHandshakeLimit;
    timeout.idle_timeout = kWebSocketIdle;
    timeout.keep_alive_pings = true;
    ws_.set_option(timeout);
    ws_.read_message_max(wire::kMaxKeysMessage);
    ws_.binary(true);
    ws_.auto_fragment(false);

    bool accepted = false, failed = false;
    ws_.async_accept(upgrade.message, [&](beast::error_code ec) { (ec ? failed : accepted) = true; });
    while (!accepted && !failed && !stopping_) ioc_.run_one();
    if (!accepted) EndProcess(*this, stopping_ ? kSessionServerStopping : kSessionHandshakeFailed);
    clock_ = StartSessionClock(NowMicros(), limits_.sessionMicros, limits_.idleMicros);
    Read();
  }

  int64_t NowMicros() override { return MonotonicMicros(); }

  bool TakeKey(std::string& key) override {
    Poll();
    return TakeQueuedKey(keys_, key);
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
  void Read() {
    ws_.async_read(readBuffer_, [this](beast::error_code ec, size_t) {
      if (ec) {
        (ec == websocket::error::message_too_big ? badMessage_ : lost_) = true;
        return;
      }
      const std::string_view message(static_cast<const char*>(readBuffer_.data().data()), readBuffer_.size());
      const auto keys = ws_.got_binary() ? wire::DecodeKeys(message) : std::nullopt;
      readBuffer_.consume(readBuffer_.size());
      if (!keys) {
        badMessage_ = true;
        return;
      }
      for (const std::string& key : *keys) QueueKey(keys_, key);
      SessionKeyPressed(clock_, NowMicros());
      Read();
    });
  }

  // Sends what is waiting first (a file, the end), then the newest frame,
  // at most kFramesPerSecond a second.
  void SendNext() {
    if (writing_ || lost_) return;
    if (!waiting_.empty()) {
      outgoing_ = std::move(waiting_.front());
      waiting_.pop_front();
    } else if (haveLatest_ && (!haveSent_ || !(latest_ == sent_))) {
      const int64_t refresh = NowMicros() * kFramesPerSecond / 1000000;
      if (refresh <= lastFrameRefresh_) {
        WaitForRefresh();
        return;
      }
      lastFrameRefresh_ = refresh;
      outgoing_ = wire::EncodeFrame(haveSent_ ? &sent_ : nullptr, latest_);
      sent_ = latest_;
      haveSent_ = true;
      if (outgoing_.empty()) return;
    } else {
      return;
    }
    writing_ = true;
    ws_.async_write(net::buffer(outgoing_), [this](beast::error_code ec, size_t) {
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

  bool Sending() const { return writing_ || !waiting_.empty() || (haveLatest_ && (!haveSent_ || !(latest_ == sent_))); }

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
    ioc_.run_one_until(SteadyAt(wakeAt));
    if (ioc_.stopped()) ioc_.restart();
    CheckEnds();
  }

  void CheckEnds() {
    if (lost_) EndProcess(*this, kSessionConnectionLost);  // nobody to tell; nothing is written
    if (badMessage_) End(wire::EndHow::kFailure, kSessionBadMessage);
    if (stopping_) End(wire::EndHow::kServerStopping, kSessionServerStopping);
    const int64_t now = NowMicros();
    if (SessionIdle(clock_, now)) End(wire::EndHow::kIdle, kSessionIdle);
    if (SessionTimeUp(clock_, now)) End(wire::EndHow::kTimeUp, kSessionTimeUp);
  }

  // The newest frame, then END, then the closing handshake, each while the
  // page takes them within the time left; then the process ends.
  [[noreturn]] void End(wire::EndHow how, int exitStatus) {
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
      ws_.async_close(code, [&closed](beast::error_code) { closed = true; });
      runWhile([&closed] { return !closed; });
    }
    EndProcess(*this, exitStatus);
  }

  net::io_context ioc_;
  websocket::stream<beast::tcp_stream> ws_;
  net::posix::stream_descriptor signals_;
  net::steady_timer refreshTimer_;
  WebSessionLimits limits_;
  beast::flat_buffer readBuffer_;
  KeyQueue keys_;
  SessionClock clock_;
  Frame latest_;
  Frame sent_;
  bool haveLatest_ = false;
  bool haveSent_ = false;
  std::deque<std::string> waiting_;  // FILE and END, sent before any newer frame
  std::string outgoing_;             // the message on its way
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
  const WebSessionLimits& limits = setting.limits;
  // The platform lives until the process ends; nothing tears it down.
  auto* platform = new WebPlatform(socketFd, limits, setting.program.sessionEnded);
  platform->samplesOffer = setting.program.samplesOffer;
  SetActivePlatform(platform);
  platform->Accept(request);
  setting.program.run();
  std::abort();  // the program ends the process; it never comes back here
}
