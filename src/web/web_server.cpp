#include "web/web_server.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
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
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "web/connection_handover.h"
#include "web/page_assets.h"
#include "web/route_process.h"
#include "web/session_token.h"
#include "web/upgrade_request.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// Limits on what a caller may send before a session starts.
constexpr size_t kMaxRequestHeader = 8 * 1024;
constexpr size_t kMaxRequestBuffer = 16 * 1024;
// The whole request, from its first byte to its last header, and a
// keep-alive connection's wait for the next.
constexpr auto kRequestTimeLimit = std::chrono::seconds(5);
constexpr int kMaxOpenRequests = 256;
// One address may hold only so many of them, so that its slow or idle
// connections cannot lock out everybody else; past that it is told 503.
constexpr int kMaxOpenRequestsPerAddress = 16;
// A refusal is logged at most once a second for each reason.
constexpr std::time_t kRefusalLogSeconds = 1;
// After SIGTERM: how long the sessions have to say goodbye before they are killed.
constexpr auto kStopGrace = std::chrono::milliseconds(900);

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

// The items of a comma-separated header, blanks around them trimmed.
template <class Each>
void ForEachListItem(std::string_view list, Each each) {
  while (!list.empty()) {
    const size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (!item.empty()) each(item);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
}

// Whether Accept-Encoding takes gzip: named (or "*") with a weight above zero.
bool AcceptsGzip(std::string_view acceptEncoding) {
  bool gzip = false, star = false, gzipNamed = false;
  ForEachListItem(acceptEncoding, [&](std::string_view item) {
    const size_t semicolon = item.find(';');
    std::string_view coding = item.substr(0, semicolon);
    while (!coding.empty() && coding.back() == ' ') coding.remove_suffix(1);
    std::string_view weight = semicolon == std::string_view::npos ? std::string_view() : item.substr(semicolon + 1);
    while (!weight.empty() && weight.front() == ' ') weight.remove_prefix(1);
    // q=0, q=0.0, q=0.000 refuse; any other weight accepts.
    const bool refused = weight.size() >= 3 && (weight[0] == 'q' || weight[0] == 'Q') && weight[1] == '=' &&
                         weight.substr(2).find_first_not_of("0.") == std::string_view::npos;
    std::string lower(coding);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "gzip" || lower == "x-gzip") {
      gzipNamed = true;
      gzip = !refused;
    } else if (lower == "*") {
      star = !refused;
    }
  });
  return gzipNamed ? gzip : star;
}

// Whether If-None-Match names the ETag (compared weakly, as for GET it is)
// or is "*".
bool EtagListed(std::string_view ifNoneMatch, std::string_view etag) {
  bool listed = false;
  ForEachListItem(ifNoneMatch, [&](std::string_view item) {
    if (item.substr(0, 2) == "W/") item.remove_prefix(2);
    if (item == "*" || item == etag) listed = true;
  });
  return listed;
}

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

// A WebSocket key is 16 random bytes in base64: 22 characters and "==".
bool ValidWebSocketKey(std::string_view key) {
  if (key.size() != 24 || !key.ends_with("==")) return false;
  return std::all_of(key.begin(), key.end() - 2, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/';
  });
}

// Why an upgrade at the session's path is refused, or nothing for a good
// one, checked before anything is forked for it.
std::string_view UpgradeRefusal(const HttpRequest& request) {
  if (!beast::websocket::is_upgrade(request)) return "not-a-websocket-upgrade";
  if (!FromOwnPage(request)) return "foreign-origin";
  if (!ValidWebSocketKey(Std(request[http::field::sec_websocket_key]))) return "bad-websocket-key";
  if (Std(request[http::field::sec_websocket_version]) != "13") return "bad-websocket-version";
  return {};
}

// The answer to a connection that cannot be taken now, sent without
// waiting (the socket takes a short text at once) before it is closed.
void RefuseConnection(tcp::socket& socket) {
  static constexpr std::string_view kBusy =
      "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 37\r\n"
      "Retry-After: 60\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n"
      "Too many connections; try again soon\n";
  beast::error_code ec;
  socket.non_blocking(true, ec);
  socket.send(net::buffer(kBusy.data(), kBusy.size()), 0, ec);
  socket.shutdown(tcp::socket::shutdown_both, ec);
  socket.close(ec);
}

// An IPv4 peer of an IPv6 socket as the IPv4 address it is.
net::ip::address Plain(const net::ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
  }
  return address;
}

std::string AddressText(const net::ip::address& address) { return Plain(address).to_string(); }

struct RunningSession {
  std::time_t started = 0;
  std::string from;
  int writingSlot = -1;
  std::chrono::steady_clock::time_point lastWriting{};  // while stopping: when it was last seen writing
  int handover = -1;                 // the server's end of the session's handover channel
  SessionTokenHash tokenHash{};      // the hash of the session's token; the token itself stays with the session
};

// Closes every descriptor from 3 on but the given ones.
void CloseDescriptorsBut(std::vector<int> kept) {
  std::sort(kept.begin(), kept.end());
  unsigned from = 3;
  for (int fd : kept) {
    if (fd < 3) continue;
    const auto number = static_cast<unsigned>(fd);
    if (number > from) close_range(from, number - 1, 0);
    from = std::max(from, number + 1);
  }
  close_range(from, ~0U, 0);
}

// How often a refusal of one reason was logged and left out.
// A routed request's process.
struct RunningRoute {
  std::time_t started = 0;
  std::string from;
  std::string path;
};

struct RefusalCount {
  std::time_t loggedAt = 0;
  int suppressed = 0;
};

struct Server;

// One caller's HTTP connection until it closes or becomes a session.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(Server& server, tcp::socket socket, std::string peer, bool countedByAddress);
  ~HttpConnection();
  void ReadRequest();

 private:
  void Answer(HttpRequest request);
  bool AnswerRoute();
  void AnswerUpgrade(const HttpRequest& request, const std::string& from);
  void AnswerReadError(beast::error_code ec);
  std::string From(const HttpRequest& request) const;
  void Respond(http::status status, std::string_view contentType, std::string_view body, bool head, bool keepAlive);
  void RespondAsset(const PageAsset& asset, const HttpRequest& request, bool head);

  Server& server_;
  std::string peer_;
  bool countedByAddress_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_{kMaxRequestBuffer};
  std::optional<http::request_parser<http::empty_body>> parser_;
  std::optional<http::response<http::string_body>> response_;
  // The headers of a page file's answer, for the Respond that follows.
  struct AssetHeaders {
    std::string_view etag;
    bool gzip = false;
  };
  std::optional<AssetHeaders> assetHeaders_;
};

struct Server {
  explicit Server(const WebServerSetting& setting) : setting(setting), acceptor(ioc), signals(ioc), stopTimer(ioc), acceptPause(ioc) {}

  WebServerSetting setting;
  std::map<pid_t, RunningSession> sessions;
  std::map<pid_t, RunningRoute> routes;
  std::chrono::steady_clock::time_point stopStarted{};
  int openRequests = 0;
  std::map<std::string, int> openRequestsFrom;
  std::vector<net::ip::address> trustedProxies;
  std::map<std::string, RefusalCount, std::less<>> refusals;
  // One flag a session slot, shared with the sessions' processes: set while
  // the session writes its application, which a stopping server lets finish.
  std::atomic<int>* writingFlags = nullptr;
  std::vector<bool> slotTaken;
  pid_t serverPid = getpid();
  bool stopping = false;
  // Last, so that they go first: the handlers the context still holds when
  // the server stops (a request half read) end their connections while the
  // counts above are still there.
  net::io_context ioc;
  tcp::acceptor acceptor;
  net::posix::stream_descriptor signals;
  net::steady_timer stopTimer;
  net::steady_timer acceptPause;

  bool Busy() const { return static_cast<int>(sessions.size()) >= setting.maxSessions; }
  bool BusyFor(const std::string& from) const {
    const auto same = std::count_if(sessions.begin(), sessions.end(), [&](const auto& entry) { return entry.second.from == from; });
    return same >= setting.maxSessionsPerAddress;
  }
  bool RoutesBusy() const { return static_cast<int>(routes.size()) >= setting.maxRouteProcesses; }
  bool RoutesBusyFor(const std::string& from) const {
    const auto same = std::count_if(routes.begin(), routes.end(), [&](const auto& entry) { return entry.second.from == from; });
    return same >= setting.maxRouteProcessesPerAddress;
  }
  bool Trusted(const net::ip::address& peer) const {
    return std::find(trustedProxies.begin(), trustedProxies.end(), peer) != trustedProxies.end();
  }

  // One short line a reason a second at most; the ones left out are counted
  // in the next.
  void LogRefusal(std::string_view what, std::string_view reason, const std::string& from) {
    const std::string key = std::string(what) + " " + std::string(reason);
    RefusalCount& count = refusals[key];
    const std::time_t now = std::time(nullptr);
    if (now - count.loggedAt < kRefusalLogSeconds) {
      ++count.suppressed;
      return;
    }
    std::string line = "refused " + key + " from=" + from;
    if (count.suppressed > 0) line += " (" + std::to_string(count.suppressed) + " more since the last line)";
    LogLine(line);
    count = RefusalCount{now, 0};
  }

  void Accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (stopping) return;
      if (!ec) Admit(std::move(socket));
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

  // A connection is read unless the server or its address holds too many
  // open requests already; then it is told 503 at once. A trusted proxy's
  // connections count only towards the total: their browsers are known
  // from their requests.
  void Admit(tcp::socket socket) {
    beast::error_code ec;
    const tcp::endpoint peer = socket.remote_endpoint(ec);
    if (ec) return;
    const std::string peerText = AddressText(peer.address());
    const bool byAddress = !Trusted(Plain(peer.address()));
    if (openRequests >= kMaxOpenRequests) {
      LogRefusal("connection", "too-many-open-requests", peerText);
      RefuseConnection(socket);
    } else if (byAddress && openRequestsFrom[peerText] >= kMaxOpenRequestsPerAddress) {
      LogRefusal("connection", "too-many-open-requests-from-one-address", peerText);
      RefuseConnection(socket);
    } else {
      std::make_shared<HttpConnection>(*this, std::move(socket), peerText, byAddress)->ReadRequest();
    }
    if (const auto unused = openRequestsFrom.find(peerText); unused != openRequestsFrom.end() && unused->second == 0) {
      openRequestsFrom.erase(unused);
    }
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
      if (const auto route = routes.find(pid); route != routes.end()) {
        if (WIFSIGNALED(status) && !stopping) {
          LogLine("request " + std::to_string(pid) + " for " + route->second.path + " started " +
                  UtcTime(route->second.started) + " from=" + route->second.from + " died by signal " +
                  std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")");
        }
        routes.erase(route);
        continue;
      }
      const auto found = sessions.find(pid);
      if (found == sessions.end()) continue;
      if (WIFSIGNALED(status) && !(stopping && WTERMSIG(status) == SIGKILL)) {
        LogLine("session " + std::to_string(pid) + " started " + UtcTime(found->second.started) + " from=" +
                found->second.from + " died by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")");
      } else if (WIFSIGNALED(status)) {
        LogLine("session " + std::to_string(pid) + " started " + UtcTime(found->second.started) + " from=" +
                found->second.from + " was killed: it did not end in time");
      }
      if (found->second.writingSlot >= 0) {
        writingFlags[found->second.writingSlot] = 0;
        slotTaken[static_cast<size_t>(found->second.writingSlot)] = false;
      }
      if (found->second.handover >= 0) close(found->second.handover);
      sessions.erase(found);
    }
    if (stopping && sessions.empty() && routes.empty()) ioc.stop();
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
    for (const auto& [pid, route] : routes) kill(pid, SIGTERM);
    stopStarted = std::chrono::steady_clock::now();
    if (sessions.empty() && routes.empty()) {
      ioc.stop();
      return;
    }
    const auto now = std::chrono::steady_clock::now();
    for (auto& [pid, session] : sessions) session.lastWriting = now;
    KillLateSessions();
  }

  bool Writing(const RunningSession& session) const {
    return session.writingSlot >= 0 && writingFlags[session.writingSlot] != 0;
  }

  // A session still running kStopGrace after the stop, or after it was
  // last seen writing its application, is killed; one inside its write is
  // let finish, and then ends on its own.
  void KillLateSessions() {
    const auto now = std::chrono::steady_clock::now();
    bool waiting = false;
    for (auto& [pid, session] : sessions) {
      if (Writing(session)) session.lastWriting = now;
      if (now - session.lastWriting >= kStopGrace) {
        kill(pid, SIGKILL);
      } else {
        waiting = true;
      }
    }
    for (const auto& [pid, route] : routes) {
      if (now - stopStarted >= kStopGrace) {
        kill(pid, SIGKILL);
      } else {
        waiting = true;
      }
    }
    if (!waiting) return;
    stopTimer.expires_after(std::chrono::milliseconds(50));
    stopTimer.async_wait([this](beast::error_code ec) {
      if (!ec) KillLateSessions();
    });
  }

  int TakeWritingSlot() {
    for (size_t slot = 0; slot < slotTaken.size(); ++slot) {
      if (!slotTaken[slot]) {
        slotTaken[slot] = true;
        writingFlags[slot] = 0;
        return static_cast<int>(slot);
      }
    }
    return -1;
  }

  // A page coming back with its session's token: the connection goes to
  // that session's process, which completes the handshake. False when no
  // running session has the token (unknown, forged or ended): the page then
  // gets a new session.
  bool HandToSession(tcp::socket& socket, const HttpRequest& request, std::string_view token) {
    const SessionTokenHash hash = HashSessionToken(token);
    for (auto& [pid, session] : sessions) {
      if (session.handover < 0 || !SameSessionTokenHash(session.tokenHash, hash)) continue;
      std::ostringstream text;
      text << request;
      if (!HandOver(session.handover, socket.native_handle(), text.str())) return false;
      beast::error_code ignored;
      socket.close(ignored);
      return true;
    }
    return false;
  }

  // The connection becomes a session in a new process, which takes the
  // socket; this process keeps nothing of it but the session's end of the
  // channel a page coming back is handed on through, and its token's hash.
  void StartSession(tcp::socket& socket, const HttpRequest& request, const std::string& from) {
    beast::error_code ec;
    const int fd = socket.release(ec);
    if (ec) return;
    const int slot = TakeWritingSlot();
    int channel[2] = {-1, -1};
    std::string token = NewSessionToken();
    if (token.empty() || !NewHandoverChannel(channel)) {
      token.clear();
      channel[0] = channel[1] = -1;
    }
    const pid_t pid = fork();
    if (pid == 0) RunSessionProcess(fd, request, from, slot, channel[1], token);
    close(fd);
    if (channel[1] >= 0) close(channel[1]);
    if (pid < 0) {
      if (channel[0] >= 0) close(channel[0]);
      if (slot >= 0) slotTaken[static_cast<size_t>(slot)] = false;
      LogLine(std::string("cannot start a session: ") + std::strerror(errno) + " from=" + from);
      return;
    }
    RunningSession& session = sessions[pid] = RunningSession{std::time(nullptr), from, slot, {}};
    session.handover = channel[0];
    if (!token.empty()) session.tokenHash = HashSessionToken(token);
  }

  // In the new process: only the connection, the handover channel, the
  // kept descriptor (the session log, on its own number) and the standard
  // descriptors stay open; the end signals stay blocked for the session to
  // take.
  [[noreturn]] void RunSessionProcess(int fd, const HttpRequest& request, const std::string& from, int slot,
                                      int handover, const std::string& token) {
    // The session ends with its server: a server killed outright sends it
    // SIGTERM, which it takes as the server stopping; a server already gone
    // before this was set is noticed by the new parent.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != serverPid) kill(getpid(), SIGTERM);
    const int kept = setting.keptFd > 2 ? setting.keptFd : -1;
    // The connection and the channel on the lowest numbers that are neither
    // standard nor kept, lifted out of the way first.
    const int sessionFd = kept == 3 ? 4 : 3;
    const int channelFd = handover < 0 ? -1 : sessionFd + (kept == sessionFd + 1 ? 2 : 1);
    const int liftedFd = fcntl(fd, F_DUPFD, 8);
    const int liftedChannel = handover < 0 ? -1 : fcntl(handover, F_DUPFD, 8);
    if (liftedFd < 0 || (handover >= 0 && liftedChannel < 0) || dup2(liftedFd, sessionFd) != sessionFd ||
        (handover >= 0 && dup2(liftedChannel, channelFd) != channelFd)) {
      // Out of descriptors: the connection cannot be moved, and the session
      // must never run on another descriptor in its place.
      LogLine(std::string("cannot start a session: ") + std::strerror(errno) + " from=" + from);
      _exit(1);
    }
    CloseDescriptorsBut({sessionFd, channelFd, kept});
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_UNBLOCK, &child, nullptr);
    const UpgradeRequest upgrade{request};
    WebSessionFacts facts{from, {}};
    if (slot >= 0) {
      std::atomic<int>* flag = &writingFlags[slot];
      facts.writing = [flag](bool on) { *flag = on ? 1 : 0; };
    }
    RunWebSession(sessionFd, upgrade, WebSessionSetting{setting.limits, setting.program, facts, channelFd, token});
  }

  // A routed request goes to a new process, which takes the socket and the
  // bytes of its body already read; this process keeps nothing of it.
  void StartRoute(tcp::socket& socket, const HttpRoute& route, const HttpRequestHead& head, std::string early) {
    beast::error_code ec;
    const int fd = socket.release(ec);
    if (ec) return;
    const pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != serverPid) _exit(1);
      CloseAllBut(fd, setting.keptFd > 2 ? setting.keptFd : -1);
      RunRouteProcess(fd, head, std::move(early), route, setting.routeTimeLimit);
    }
    close(fd);
    if (pid < 0) {
      LogLine(std::string("cannot start a request's process: ") + std::strerror(errno) + " from=" + head.from);
      return;
    }
    routes[pid] = RunningRoute{std::time(nullptr), head.from, head.path};
  }

  // Every descriptor past the standard ones is closed but these two.
  static void CloseAllBut(int one, int other) {
    const int low = other < 0 ? one : std::min(one, other);
    const int high = other < 0 ? one : std::max(one, other);
    if (low > 3) close_range(3, static_cast<unsigned>(low - 1), 0);
    if (high > low + 1) close_range(static_cast<unsigned>(low + 1), static_cast<unsigned>(high - 1), 0);
    close_range(static_cast<unsigned>(high + 1), ~0U, 0);
  }
};

HttpConnection::HttpConnection(Server& server, tcp::socket socket, std::string peer, bool countedByAddress)
    : server_(server), peer_(std::move(peer)), countedByAddress_(countedByAddress), stream_(std::move(socket)) {
  ++server_.openRequests;
  if (countedByAddress_) ++server_.openRequestsFrom[peer_];
}

HttpConnection::~HttpConnection() {
  --server_.openRequests;
  if (!countedByAddress_) return;
  const auto found = server_.openRequestsFrom.find(peer_);
  if (found != server_.openRequestsFrom.end() && --found->second <= 0) server_.openRequestsFrom.erase(found);
}

void HttpConnection::ReadRequest() {
  parser_.emplace();
  parser_->header_limit(kMaxRequestHeader);
  // A route's body may be long: its own limit is checked with its head. Any
  // other request with a body is still refused (the page's requests have none).
  parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
  stream_.expires_after(kRequestTimeLimit);
  // The head first: a routed request's body is its process's to read.
  http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
    if (self->server_.stopping) return;  // the connection closes with the last reference
    if (ec) {
      self->AnswerReadError(ec);
      return;
    }
    if (self->AnswerRoute()) return;
    http::async_read(self->stream_, self->buffer_, *self->parser_, [self](beast::error_code rest, size_t) {
      if (self->server_.stopping) return;
      if (rest) {
        self->AnswerReadError(rest);
        return;
      }
      self->Answer(self->parser_->release());
    });
  });
}

// A request the parser refused is answered, not just dropped: 431 for
// headers past the cap, 400 for the rest. A caller who went away or was
// too slow gets nothing.
void HttpConnection::AnswerReadError(beast::error_code ec) {
  if (ec == http::error::end_of_stream || ec == http::error::partial_message ||
      ec.category() != beast::http::make_error_code(http::error::bad_method).category()) {
    return;
  }
  if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
    Respond(http::status::request_header_fields_too_large, "text/plain; charset=utf-8", "Request header too large\n",
            false, false);
  } else {
    Respond(http::status::bad_request, "text/plain; charset=utf-8", "Bad request\n", false, false);
  }
}

// The browser's address: the peer's, or where the peer is a trusted proxy,
// the last address of its X-Forwarded-For (the one the proxy added).
std::string HttpConnection::From(const HttpRequest& request) const {
  if (countedByAddress_) return peer_;
  std::string_view forwarded;  // the last of the header's lines: the proxy adds its own last
  for (const auto& field : request) {
    if (SameTextIgnoringCase(Std(field.name_string()), "X-Forwarded-For")) forwarded = Std(field.value());
  }
  if (const size_t comma = forwarded.rfind(','); comma != std::string_view::npos) forwarded.remove_prefix(comma + 1);
  while (!forwarded.empty() && (forwarded.front() == ' ' || forwarded.front() == '\t')) forwarded.remove_prefix(1);
  while (!forwarded.empty() && (forwarded.back() == ' ' || forwarded.back() == '\t')) forwarded.remove_suffix(1);
  beast::error_code ec;
  const net::ip::address address = net::ip::make_address(std::string(forwarded), ec);
  return ec ? peer_ : AddressText(address);
}

// A request for a route, not for the page's files or its session: checked,
// counted and handed to a process of its own. False for any other request,
// which is read on as before.
bool HttpConnection::AnswerRoute() {
  const HttpRequest& request = parser_->get();
  std::string_view path = Std(request.target());
  path = path.substr(0, path.find('?'));
  const HttpRoute* route = FindRoute(server_.setting.routes, path);
  if (route == nullptr || path == kSessionPath) return false;
  // A route answers every path under its prefix, built-in files there too,
  // so that a route behind a login keeps its files behind it.
  if (request.version() >= 11 && request.find(http::field::host) == request.end()) return false;  // 400 as before
  HttpRequestHead head;
  head.method = std::string(Std(request.method_string()));
  head.target = std::string(Std(request.target()));
  head.path = std::string(path);
  for (const auto& field : request) head.fields.push_back({std::string(Std(field.name_string())), std::string(Std(field.value()))});
  head.from = From(request);
  const auto length = parser_->content_length();
  head.contentLength = length.value_or(0);
  if (parser_->chunked() || (!length && request.find(http::field::transfer_encoding) != request.end())) {
    Respond(http::status::length_required, "text/plain; charset=utf-8", "A body must say its length\n", false, false);
  } else if (head.contentLength > route->maxBodyBytes) {
    server_.LogRefusal("request", "body-too-large", head.from);
    Respond(http::status::payload_too_large, "text/plain; charset=utf-8", "Too large\n", false, false);
  } else if (server_.RoutesBusy()) {
    server_.LogRefusal("request", "too-many-requests", head.from);
    Respond(http::status::service_unavailable, "text/plain; charset=utf-8", "Busy; please try again soon\n", false, false);
  } else if (server_.RoutesBusyFor(head.from)) {
    server_.LogRefusal("request", "too-many-requests-from-one-address", head.from);
    Respond(http::status::service_unavailable, "text/plain; charset=utf-8", "Busy; please try again soon\n", false, false);
  } else {
    const auto early = buffer_.data();
    std::string bytes(static_cast<const char*>(early.data()), early.size());
    buffer_.consume(buffer_.size());
    stream_.expires_never();
    server_.StartRoute(stream_.socket(), *route, head, std::move(bytes));
  }
  return true;
}

// Only a good upgrade from the page, within both caps, costs a process.
void HttpConnection::AnswerUpgrade(const HttpRequest& request, const std::string& from) {
  if (const std::string_view refusal = UpgradeRefusal(request); !refusal.empty()) {
    server_.LogRefusal("upgrade", refusal, from);
    if (refusal == "foreign-origin") {
      Respond(http::status::forbidden, "text/plain; charset=utf-8", "Forbidden\n", false, false);
    } else {
      Respond(http::status::bad_request, "text/plain; charset=utf-8", "Bad request\n", false, false);
    }
  } else if (const OfferedProtocols offered = ReadOfferedProtocols(Std(request[http::field::sec_websocket_protocol]));
             !offered.token.empty() && server_.HandToSession(stream_.socket(), request, offered.token)) {
    // The page's own session takes it back: no new session, so no cap of sessions applies.
  } else if (server_.Busy()) {
    Respond(http::status::service_unavailable, "text/html; charset=utf-8", BusyPage(), false, false);
  } else if (server_.BusyFor(from)) {
    server_.LogRefusal("upgrade", "too-many-sessions-from-one-address", from);
    Respond(http::status::service_unavailable, "text/html; charset=utf-8", BusyPage(), false, false);
  } else {
    stream_.expires_never();
    server_.StartSession(stream_.socket(), request, from);
  }
}

void HttpConnection::Answer(HttpRequest request) {
  const bool head = request.method() == http::verb::head;
  const bool get = request.method() == http::verb::get;
  if (request.version() >= 11 && request.find(http::field::host) == request.end()) {
    Respond(http::status::bad_request, "text/plain; charset=utf-8", "Bad request: no Host\n", false, false);
    return;
  }
  std::string_view path = Std(request.target());
  path = path.substr(0, path.find('?'));
  if (path == kSessionPath && (beast::websocket::is_upgrade(request) || request.find(http::field::upgrade) != request.end())) {
    AnswerUpgrade(request, From(request));
    return;
  }
  const PageAsset* asset = (get || head) ? FindAsset(path) : nullptr;
  if (asset == nullptr) {
    Respond(http::status::not_found, "text/plain; charset=utf-8", "Not found\n", head, request.keep_alive());
  } else if (asset->path == "/" && server_.Busy()) {
    Respond(http::status::service_unavailable, "text/html; charset=utf-8", BusyPage(), head, false);
  } else {
    RespondAsset(*asset, request, head);
  }
}

// A page file: its gzip form where the request accepts it, and 304 with no
// body where the browser already holds the form it would get.
void HttpConnection::RespondAsset(const PageAsset& asset, const HttpRequest& request, bool head) {
  const bool gzip = AcceptsGzip(Std(request[http::field::accept_encoding]));
  const std::string_view etag = gzip ? asset.gzipEtag : asset.etag;
  const bool held = EtagListed(Std(request[http::field::if_none_match]), etag);
  assetHeaders_ = AssetHeaders{etag, gzip && !held};
  if (held) {
    Respond(http::status::not_modified, asset.contentType, {}, true, request.keep_alive());
  } else {
    Respond(http::status::ok, asset.contentType, gzip ? asset.gzip : asset.bytes, head, request.keep_alive());
  }
}

void HttpConnection::Respond(http::status status, std::string_view contentType, std::string_view body, bool head,
                             bool keepAlive) {
  response_.emplace(status, 11);
  http::response<http::string_body>& response = *response_;
  response.set(http::field::content_type, Beast(contentType));
  response.set(http::field::cache_control,
               status == http::status::ok || status == http::status::not_modified ? "no-cache" : "no-store");
  if (assetHeaders_) {
    response.set(http::field::etag, Beast(assetHeaders_->etag));
    response.set(http::field::vary, "Accept-Encoding");
    if (assetHeaders_->gzip) response.set(http::field::content_encoding, "gzip");
    assetHeaders_.reset();
  }
  response.set("X-Content-Type-Options", "nosniff");
  response.set("X-Frame-Options", "DENY");
  response.set("Referrer-Policy", "no-referrer");
  response.set("Content-Security-Policy", Beast(kContentSecurityPolicy));
  if (status == http::status::service_unavailable) response.set(http::field::retry_after, "60");
  response.keep_alive(keepAlive);
  if (!head) response.body() = body;
  if (status != http::status::not_modified) response.content_length(body.size());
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

// --user: the account and its group, with that group alone, once the
// socket, the log and the inbox are open. Says a fault in one line.
bool RunAs(const std::string& user) {
  const passwd* account = getpwnam(user.c_str());
  if (account == nullptr) {
    std::fprintf(stderr, "kvr-app: --user: no such user '%s'\n", user.c_str());
    return false;
  }
  if (account->pw_uid == geteuid() && geteuid() != 0) return true;  // already that user
  const uid_t uid = account->pw_uid;
  const gid_t gid = account->pw_gid;
  if (setgroups(1, &gid) != 0 || setgid(gid) != 0 || setuid(uid) != 0 || (uid != 0 && setuid(0) == 0)) {
    std::fprintf(stderr, "kvr-app: --user: cannot run as '%s': %s\n", user.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

// Shared with the sessions' processes: one flag a session.
std::atomic<int>* SharedFlags(size_t count) {
  void* memory = mmap(nullptr, count * sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  return new (memory) std::atomic<int>[count]{};
}

}  // namespace

int RunWebServer(const WebServerSetting& setting) {
  if (geteuid() == 0 && setting.user.empty()) {
    std::fprintf(stderr, "kvr-app: --serve will not run as root; name the user to run as with --user\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  Server server(setting);
  for (const std::string& proxy : setting.trustedProxies) {
    beast::error_code bad;
    const net::ip::address address = net::ip::make_address(proxy, bad);
    if (!bad) server.trustedProxies.push_back(Plain(address));
  }
  const size_t slots = static_cast<size_t>(setting.maxSessions);
  server.writingFlags = SharedFlags(slots);
  if (server.writingFlags != nullptr) server.slotTaken.assign(slots, false);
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
  if (!setting.user.empty() && !RunAs(setting.user)) return 2;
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
