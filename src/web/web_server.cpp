#include "web/web_server.h"

#include <signal.h>
#include <fcntl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "web/page_assets.h"
#include "web/upgrade_request.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// Limits on what a caller may send before a session starts.
constexpr size_t kMaxRequestHeader = 8 * 1024;
constexpr size_t kMaxRequestBuffer = 16 * 1024;
constexpr auto kRequestTimeLimit = std::chrono::seconds(10);
constexpr int kMaxOpenRequests = 256;
// After SIGTERM: how long the sessions have to say goodbye before they are killed.
constexpr auto kStopGrace = std::chrono::milliseconds(900);

// The page's own rules for the browser: its files and its WebSocket only.
constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'self'; "
    "frame-ancestors 'none'; base-uri 'none'; form-action 'none'";

std::string UtcTime(std::time_t when) {
  std::tm parts{};
  gmtime_r(&when, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

void LogLine(const std::string& line) {
  const std::string text = "kvr-app: " + line + "\n";
  (void)!write(STDERR_FILENO, text.data(), text.size());
}

const PageAsset* FindAsset(std::string_view path) {
  for (const PageAsset& asset : PageAssets()) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

std::string_view BusyPage() {
  const PageAsset* busy = FindAsset(kBusyPagePath);
  return busy != nullptr ? busy->bytes : "The program is busy; please try again in a few minutes.\n";
}

std::string_view Std(beast::string_view text) { return {text.data(), text.size()}; }
beast::string_view Beast(std::string_view text) { return {text.data(), text.size()}; }

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The upgrade comes from the server's own page: its Origin names the host
// the request was sent to (by http, or https behind a TLS proxy).
bool FromOwnPage(const HttpRequest& request) {
  const std::string_view host = Std(request[http::field::host]);
  const std::string_view origin = Std(request[http::field::origin]);
  if (host.empty()) return false;
  return SameTextIgnoringCase(origin, "http://" + std::string(host)) ||
         SameTextIgnoringCase(origin, "https://" + std::string(host));
}

struct RunningSession {
  std::time_t started = 0;
};

struct Server;

// One caller's HTTP connection until it closes or becomes a session.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(Server& server, tcp::socket socket);
  ~HttpConnection();
  void ReadRequest();

 private:
  void Answer(HttpRequest request);
  void Respond(http::status status, std::string_view contentType, std::string_view body, bool head, bool keepAlive);

  Server& server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_{kMaxRequestBuffer};
  std::optional<http::request_parser<http::empty_body>> parser_;
  std::optional<http::response<http::string_body>> response_;
};

struct Server {
  explicit Server(const WebServerSetting& setting) : setting(setting), acceptor(ioc), signals(ioc), stopTimer(ioc), acceptPause(ioc) {}

  WebServerSetting setting;
  net::io_context ioc;
  tcp::acceptor acceptor;
  net::posix::stream_descriptor signals;
  net::steady_timer stopTimer;
  net::steady_timer acceptPause;
  std::map<pid_t, RunningSession> sessions;
  int openRequests = 0;
  bool stopping = false;

  bool Busy() const { return static_cast<int>(sessions.size()) >= setting.maxSessions; }

  void Accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (stopping) return;
      if (!ec && openRequests < kMaxOpenRequests) std::make_shared<HttpConnection>(*this, std::move(socket))->ReadRequest();
      if (!ec) {
        Accept();
        return;
      }
      // Out of descriptors, say: try again in a moment, not in a busy loop.
      acceptPause.expires_after(std::chrono::milliseconds(100));
      acceptPause.async_wait([this](beast::error_code waitError) {
        if (!waitError && !stopping) Accept();
      });
    });
  }

  void TakeSignals() {
    signals.async_wait(net::posix::descriptor_base::wait_read, [this](beast::error_code ec) {
      if (ec) return;
      signalfd_siginfo info{};
      while (read(signals.native_handle(), &info, sizeof info) == sizeof info) {
        if (info.ssi_signo == SIGCHLD) {
          Reap();
        } else if (info.ssi_signo == SIGUSR1) {
          ReopenLog();
        } else {
          Stop();
        }
      }
      TakeSignals();
    });
  }

  // A session's own line tells how it ended; this one only says when its
  // process died without getting to write it.
  void Reap() {
    int status = 0;
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
      const auto found = sessions.find(pid);
      if (found == sessions.end()) continue;
      if (WIFSIGNALED(status) && !(stopping && WTERMSIG(status) == SIGKILL)) {
        LogLine("session " + std::to_string(pid) + " started " + UtcTime(found->second.started) +
                " died by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")");
      } else if (WIFSIGNALED(status)) {
        LogLine("session " + std::to_string(pid) + " started " + UtcTime(found->second.started) +
                " was killed: it did not end in time");
      }
      sessions.erase(found);
    }
    if (stopping && sessions.empty()) ioc.stop();
  }

  // After logrotate moved the log away: the file is opened afresh under its
  // name on the same descriptor, so sessions started from now on write
  // there; a running session keeps the file it started with.
  void ReopenLog() {
    if (!setting.reopenLog) return;
    if (const std::string error = setting.reopenLog(); !error.empty()) {
      LogLine("SIGUSR1: " + error + "; the log stays where it was");
    }
  }

  // Stop accepting; every session is asked to end and told the server
  // stops; one that has not ended in time is killed.
  void Stop() {
    if (stopping) return;
    stopping = true;
    beast::error_code ignored;
    acceptor.close(ignored);
    for (const auto& [pid, session] : sessions) kill(pid, SIGTERM);
    if (sessions.empty()) {
      ioc.stop();
      return;
    }
    stopTimer.expires_after(kStopGrace);
    stopTimer.async_wait([this](beast::error_code ec) {
      if (ec) return;
      for (const auto& [pid, session] : sessions) kill(pid, SIGKILL);
    });
  }

  // The connection becomes a session in a new process, which takes the
  // socket; this process keeps nothing of it.
  void StartSession(tcp::socket& socket, const HttpRequest& request) {
    beast::error_code ec;
    const int fd = socket.release(ec);
    if (ec) return;
    const pid_t pid = fork();
    if (pid == 0) RunSessionProcess(fd, request);
    close(fd);
    if (pid < 0) {
      LogLine(std::string("cannot start a session: ") + std::strerror(errno));
      return;
    }
    sessions[pid] = RunningSession{std::time(nullptr)};
  }

  // In the new process: only the connection, the kept descriptor (the
  // session log, on its own number) and the standard descriptors stay open;
  // the end signals stay blocked for the session to take.
  [[noreturn]] void RunSessionProcess(int fd, const HttpRequest& request) {
    const int kept = setting.keptFd > 2 ? setting.keptFd : -1;
    // The connection on the lowest number that is neither standard nor kept.
    const int sessionFd = kept == 3 ? 4 : 3;
    if (fd != sessionFd) dup2(fd, sessionFd);
    const int low = std::min(sessionFd, kept >= 0 ? kept : sessionFd);
    const int high = std::max(sessionFd, kept);
    if (low > 3) close_range(3, static_cast<unsigned>(low - 1), 0);
    if (high > low + 1) close_range(static_cast<unsigned>(low + 1), static_cast<unsigned>(high - 1), 0);
    close_range(static_cast<unsigned>(high + 1), ~0U, 0);
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_UNBLOCK, &child, nullptr);
    const UpgradeRequest upgrade{request};
    RunWebSession(sessionFd, upgrade, WebSessionSetting{setting.limits, setting.program});
  }
};

HttpConnection::HttpConnection(Server& server, tcp::socket socket) : server_(server), stream_(std::move(socket)) {
  ++server_.openRequests;
}

HttpConnection::~HttpConnection() { --server_.openRequests; }

void HttpConnection::ReadRequest() {
  parser_.emplace();
  parser_->header_limit(kMaxRequestHeader);
  stream_.expires_after(kRequestTimeLimit);
  http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
    if (ec || self->server_.stopping) return;  // the connection closes with the last reference
    self->Answer(self->parser_->release());
  });
}

void HttpConnection::Answer(HttpRequest request) {
  const bool head = request.method() == http::verb::head;
  const bool get = request.method() == http::verb::get;
  std::string_view path = Std(request.target());
  path = path.substr(0, path.find('?'));
  if (beast::websocket::is_upgrade(request) && path == kSessionPath) {
    if (!FromOwnPage(request)) {
      Respond(http::status::forbidden, "text/plain; charset=utf-8", "Forbidden\n", false, false);
    } else if (server_.Busy()) {
      Respond(http::status::service_unavailable, "text/html; charset=utf-8", BusyPage(), false, false);
    } else {
      stream_.expires_never();
      server_.StartSession(stream_.socket(), request);
    }
    return;
  }
  const PageAsset* asset = (get || head) ? FindAsset(path) : nullptr;
  if (asset == nullptr) {
    Respond(http::status::not_found, "text/plain; charset=utf-8", "Not found\n", head, request.keep_alive());
  } else if (asset->path == "/" && server_.Busy()) {
    Respond(http::status::service_unavailable, "text/html; charset=utf-8", BusyPage(), head, false);
  } else {
    Respond(http::status::ok, asset->contentType, asset->bytes, head, request.keep_alive());
  }
}

void HttpConnection::Respond(http::status status, std::string_view contentType, std::string_view body, bool head,
                             bool keepAlive) {
  response_.emplace(status, 11);
  http::response<http::string_body>& response = *response_;
  response.set(http::field::content_type, Beast(contentType));
  response.set(http::field::cache_control, status == http::status::ok ? "no-cache" : "no-store");
  response.set("X-Content-Type-Options", "nosniff");
  response.set("X-Frame-Options", "DENY");
  response.set("Referrer-Policy", "no-referrer");
  response.set("Content-Security-Policy", Beast(kContentSecurityPolicy));
  if (status == http::status::service_unavailable) response.set(http::field::retry_after, "60");
  response.keep_alive(keepAlive);
  if (!head) response.body() = body;
  response.content_length(body.size());
  stream_.expires_after(kRequestTimeLimit);
  http::async_write(stream_, response, [self = shared_from_this(), keepAlive](beast::error_code ec, size_t) {
    if (ec || !keepAlive || self->server_.stopping) {
      beast::error_code ignored;
      self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      return;
    }
    self->ReadRequest();
  });
}

// The end signals, SIGUSR1 and SIGCHLD arrive through a descriptor, blocked
// otherwise; the sessions inherit them blocked.
int SignalDescriptor() {
  sigset_t handled;
  sigemptyset(&handled);
  for (int signalNumber : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGUSR1}) sigaddset(&handled, signalNumber);
  sigprocmask(SIG_BLOCK, &handled, nullptr);
  return signalfd(-1, &handled, SFD_CLOEXEC | SFD_NONBLOCK);
}

}  // namespace

int RunWebServer(const WebServerSetting& setting) {
  signal(SIGPIPE, SIG_IGN);
  Server server(setting);
  const int signalFd = SignalDescriptor();
  if (signalFd < 0) {
    std::perror("kvr-app");
    return 2;
  }
  server.signals.assign(signalFd);

  beast::error_code ec;
  tcp::resolver resolver(server.ioc);
  const auto endpoints = resolver.resolve(setting.address.host, std::to_string(setting.address.port),
                                          tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || endpoints.empty()) {
    std::fprintf(stderr, "kvr-app: --serve: cannot find the address '%s': %s\n", setting.address.host.c_str(),
                 ec.message().c_str());
    return 2;
  }
  const tcp::endpoint wanted = endpoints.begin()->endpoint();
  server.acceptor.open(wanted.protocol(), ec);
  if (!ec) server.acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) server.acceptor.bind(wanted, ec);
  if (!ec) server.acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    std::fprintf(stderr, "kvr-app: --serve: cannot listen on %s port %d: %s\n", setting.address.host.c_str(),
                 setting.address.port, ec.message().c_str());
    return 2;
  }
  const tcp::endpoint bound = server.acceptor.local_endpoint(ec);
  const std::string shown = bound.address().is_v6() ? "[" + bound.address().to_string() + "]" : bound.address().to_string();
  LogLine("serving on http://" + shown + ":" + std::to_string(bound.port()) + "/ (at most " +
          std::to_string(setting.maxSessions) + " sessions)");

  server.Accept();
  server.TakeSignals();
  server.ioc.run();
  LogLine("stopped");
  return 0;
}
