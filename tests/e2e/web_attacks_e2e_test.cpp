// kvr-app --serve under attack: slow and idle connections, too many
// sessions from one address, bad upgrades and bad requests, a server
// stopped inside a write or killed outright. 127.0.0.1 and 127.0.0.2 are
// two callers: both are loopback on Linux.
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/board_application.h"
#include "e2e/web_caller.h"
#include "e2e/web_server_process.h"

namespace {

namespace fs = std::filesystem;
namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr int kStepMs = 30000;

// A connection from a chosen loopback address that sends bytes as they are.
struct RawConnection {
  net::io_context ioc;
  tcp::socket socket{ioc};

  RawConnection(int port, const std::string& from) {
    boost::system::error_code ec;
    socket.open(tcp::v4(), ec);
    socket.bind(tcp::endpoint(net::ip::make_address(from), 0), ec);
    socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port)), ec);
  }
  void Send(const std::string& bytes) {
    boost::system::error_code ec;
    net::write(socket, net::buffer(bytes), ec);
  }
  // The status of the answer ("HTTP/1.1 400 ..." gives 400); 0 for none,
  // -1 for a connection reset or closed without an answer.
  int Status() {
    timeval limit{5, 0};
    setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string answer(64, '\0');
    const ssize_t got = recv(socket.native_handle(), answer.data(), answer.size(), MSG_WAITALL);
    if (got <= 0) return got == 0 || errno == ECONNRESET ? -1 : 0;
    answer.resize(static_cast<size_t>(got));
    return answer.starts_with("HTTP/1.1 ") && answer.size() >= 12 ? std::stoi(answer.substr(9, 3)) : 0;
  }
};

int StatusOf(int port, const std::string& request, const std::string& from = "127.0.0.1") {
  RawConnection connection(port, from);
  connection.Send(request);
  return connection.Status();
}

std::string Upgrade(int port, const std::string& origin, const std::string& key, const std::string& version,
                    const std::string& connection = "Upgrade") {
  const std::string host = "127.0.0.1:" + std::to_string(port);
  return "GET /session HTTP/1.1\r\nHost: " + host + "\r\nOrigin: " + origin + "\r\nConnection: " + connection +
         "\r\nUpgrade: websocket\r\nSec-WebSocket-Version: " + version + "\r\nSec-WebSocket-Key: " + key + "\r\n\r\n";
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

bool Gone(pid_t pid, int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < until) {
    if (kill(pid, 0) != 0) return true;
    std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
    std::string fields;
    std::getline(status, fields);
    if (const size_t close = fields.rfind(')'); close != std::string::npos && fields.substr(close + 2, 1) == "Z") {
      return true;  // ended, waiting for its new parent to reap it
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(WebAttacks, ThreeHundredSlowConnectionsFromOneAddressLeaveAnotherServed) {
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 300; ++i) {
    slow.push_back(std::make_unique<RawConnection>(server.Port(), "127.0.0.1"));
    slow.back()->Send("GET / HTTP/1.1\r\n");  // and never the rest
  }
  int served = 0;
  for (int i = 0; i < 60; ++i) served += StatusOf(server.Port(), "GET / HTTP/1.1\r\nHost: x\r\n\r\n", "127.0.0.2") == 200;
  EXPECT_EQ(served, 60);
  // The crowding address is told so, not reset; the log says it once a second at most.
  EXPECT_EQ(StatusOf(server.Port(), "GET / HTTP/1.1\r\nHost: x\r\n\r\n"), 503);
  EXPECT_TRUE(server.WaitForLog("refused connection too-many-open-requests-from-one-address from=127.0.0.1", 1000));
  EXPECT_LE(Count(server.Log(), "refused connection"), 3u) << server.Log();
  // A slow request runs out of time within the limit and is closed.
  RawConnection last(server.Port(), "127.0.0.3");
  last.Send("GET / HTTP/1.1\r\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(last.Status(), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5500));
}

TEST(WebAttacks, SessionsAreCappedPerAddressAndPerForwardedAddressBehindATrustedProxy) {
  ScratchDirectory dir;
  WebServerProcess server({"--max-sessions-per-address", "2", "--trusted-proxy", "127.0.0.3"}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  struct Case {
    const char* from;
    const char* forwardedFor;
    bool seated;
  };
  const Case cases[] = {
      {"127.0.0.1", "", true},
      {"127.0.0.1", "192.0.2.9", true},  // an untrusted peer's header counts for nothing
      {"127.0.0.1", "", false},
      {"127.0.0.2", "", true},
      {"127.0.0.3", "198.51.100.1, 192.0.2.7", true},
      {"127.0.0.3", "192.0.2.7", true},
      {"127.0.0.3", "192.0.2.7", false},
      {"127.0.0.3", "192.0.2.8", true},
  };
  std::vector<std::unique_ptr<WebCaller>> callers;
  for (const Case& c : cases) {
    WebCallerOptions options;
    options.from = c.from;
    options.forwardedFor = c.forwardedFor;
    callers.push_back(std::make_unique<WebCaller>(server.Port(), options));
    EXPECT_EQ(callers.back()->Connected(), c.seated) << c.from << " " << c.forwardedFor;
  }
  EXPECT_TRUE(server.WaitForSessions(6, 5000));
  callers[3]->Drop();
  EXPECT_TRUE(server.WaitForLog(" from=127.0.0.2 end=carrier-lost", 5000)) << server.Log();
  callers[4]->Drop();
  EXPECT_TRUE(server.WaitForLog(" from=192.0.2.7 end=carrier-lost", 5000)) << server.Log();
  EXPECT_NE(server.Log().find("refused upgrade too-many-sessions-from-one-address from=127.0.0.1"), std::string::npos);
}

TEST(WebAttacks, BadRequestsAreAnsweredAndBadUpgradesForkNothing) {
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  const std::string own = "http://127.0.0.1:" + std::to_string(server.Port());
  const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"HTTP/1.1 without Host", "GET / HTTP/1.1\r\n\r\n", 400},
      {"HTTP/1.0 without Host", "GET / HTTP/1.0\r\n\r\n", 200},
      {"not HTTP", "HELLO THERE\r\n\r\n", 400},
      {"a broken header", "GET / HTTP/1.1\r\nHost x\r\n\r\n", 400},
      {"a body on a GET", "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", 400},
      {"a header past the cap", "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n", 431},
      {"a foreign origin", Upgrade(server.Port(), "http://evil.example", key, "13"), 403},
      {"a short key", Upgrade(server.Port(), own, "c2hvcnQ=", "13"), 400},
      {"a key that is not base64", Upgrade(server.Port(), own, "!!!!!!!!!!!!!!!!!!!!!!==", "13"), 400},
      {"an old version", Upgrade(server.Port(), own, key, "8"), 400},
      {"no Connection: Upgrade", Upgrade(server.Port(), own, key, "13", "keep-alive"), 400},
  };
  for (const Case& c : cases) EXPECT_EQ(StatusOf(server.Port(), c.request), c.status) << c.what;
  // A flood of one bad upgrade is one line a second, with the rest counted.
  for (int i = 0; i < 20; ++i) StatusOf(server.Port(), Upgrade(server.Port(), own, "c2hvcnQ=", "13"));

  EXPECT_TRUE(server.Sessions().empty()) << "a bad upgrade cost a process";
  const std::string log = server.Log();
  EXPECT_EQ(log.find(" end="), std::string::npos) << log;
  EXPECT_NE(log.find("refused upgrade foreign-origin from=127.0.0.1"), std::string::npos) << log;
  EXPECT_NE(log.find("refused upgrade not-a-websocket-upgrade from=127.0.0.1"), std::string::npos) << log;
  EXPECT_GE(Count(log, "refused upgrade bad-websocket-key"), 1u) << log;
  EXPECT_LE(Count(log, "refused upgrade bad-websocket-key"), 3u) << log;
}

// A page comes back to its session only with the session's own token: a
// forged, altered or malformed one gets a new session of its own, and the
// session it aimed at goes on with its page.
TEST(WebAttacks, AForgedTokenGetsANewSessionNeverAnothers) {
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  WebCallerOptions page;
  page.protocols = "kvr";
  WebCaller victim(server.Port(), page);
  const std::string token = victim.WaitForToken(kStepMs);
  ASSERT_EQ(token.size(), 64u);
  ASSERT_TRUE(victim.WaitForText("board application", kStepMs)) << victim.Screen();
  std::string altered = token;
  altered[0] = altered[0] == 'a' ? 'b' : 'a';
  const std::string forged[] = {
      std::string(64, '0'),
      altered,
      token.substr(0, 63),
      token + "0",
      "kvr." + token,
  };
  size_t sessions = 1;
  for (const std::string& guess : forged) {
    WebCallerOptions options;
    options.protocols = "kvr, kvr." + guess;
    options.from = "127.0.0." + std::to_string(10 + sessions);  // each its own address, under the cap
    WebCaller attacker(server.Port(), options);
    ASSERT_TRUE(attacker.Connected()) << guess;
    const std::string got = attacker.WaitForToken(kStepMs);
    EXPECT_EQ(got.size(), 64u) << guess;
    EXPECT_NE(got, token) << guess;
    EXPECT_TRUE(server.WaitForSessions(++sessions, 5000)) << guess << ": no new session";
  }
  victim.Send("\x1b[B\r");
  EXPECT_TRUE(victim.WaitForText("SysOp General Info", kStepMs)) << "the victim's page still has its session";
}

TEST(WebAttacks, ASessionInsideItsWriteWhenTheServerStopsKeepsItsFile) {
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string(), KVR_SLOW_WRITE_APP);
  ASSERT_NE(server.Port(), 0) << server.Log();
  WebCaller caller(server.Port());
  ASSERT_TRUE(TypeBoardApplication(caller, "Slow Disk", "SD", kStepMs)) << caller.Screen();
  // The last pages slide in, the form completes, and its two-second write
  // begins: the screen stays still, and nothing is in the inbox yet.
  caller.Settle(700, kStepMs);
  ASSERT_TRUE(fs::is_empty(dir.path));
  server.Signal(SIGTERM);
  EXPECT_EQ(server.WaitExit(6000), 0) << server.Log();
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path)) {
    if (entry.path().string().find("/.sample-keys") == std::string::npos) files.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(files.size(), 2u) << server.Log();  // the folder and its file
  EXPECT_NE(server.Log().find("/sd-kvr.app\""), std::string::npos) << server.Log();
  EXPECT_EQ(server.Log().find("was killed"), std::string::npos) << server.Log();
}

TEST(WebAttacks, TheSessionsOfAKilledServerEnd) {
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  WebCaller first(server.Port()), second(server.Port());
  ASSERT_TRUE(first.WaitForText("board application", kStepMs)) << first.Screen();
  ASSERT_TRUE(second.WaitForText("board application", kStepMs)) << second.Screen();
  const std::vector<pid_t> sessions = server.Sessions();
  ASSERT_EQ(sessions.size(), 2u);
  server.Signal(SIGKILL);
  for (const pid_t session : sessions) EXPECT_TRUE(Gone(session, 3000)) << session;
  EXPECT_EQ(first.WaitForEnd(3000), wire::EndHow::kServerStopping);
}

// A server stopped while requests are still being read ends cleanly: the
// requests' bookkeeping outlives their connections.
TEST(WebAttacks, AServerStoppedWithRequestsHalfReadEndsCleanly) {
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  std::vector<std::unique_ptr<RawConnection>> halfRead;
  for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.3"}) {
    halfRead.push_back(std::make_unique<RawConnection>(server.Port(), from));
    halfRead.back()->Send("GET / HTTP/1.1\r\n");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  server.Signal(SIGTERM);
  EXPECT_EQ(server.WaitExit(6000), 0) << server.Log();
}

// Out of descriptors, the server waits rather than spins, each session
// still runs on its own connection (never on the log's descriptor, which
// every session keeps), and once the idle connections time out it serves
// again.
TEST(WebAttacks, AtTheDescriptorLimitSessionsRunOnTheirOwnConnectionAndServingResumes) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers open descriptors of their own to check memory, and at
  // the limit they take the program's for faults.
  GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
  ScratchDirectory dir, logDir;
  const fs::path log = logDir.path / "sessions.log";
  rlimit own{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
  rlimit low = own;
  low.rlim_cur = 32;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  WebServerProcess server({"--log", log.string()}, dir.path.string());
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &own), 0);
  ASSERT_NE(server.Port(), 0) << server.Log();
  WebCallerOptions fromSecond, fromThird;
  fromSecond.from = "127.0.0.2";
  fromThird.from = "127.0.0.3";
  WebCaller first(server.Port(), fromSecond);
  ASSERT_TRUE(first.WaitForText("board application", kStepMs)) << first.Screen();
  // Idle half-requests from many addresses take every descriptor left.
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 48; ++i) {
    idle.push_back(std::make_unique<RawConnection>(server.Port(), "127.0.1." + std::to_string(i + 1)));
    idle.back()->Send("GET / HTTP/1.1\r\n");
  }
  WebCaller second(server.Port(), fromThird);
  ASSERT_TRUE(second.WaitForText("board application", kStepMs)) << second.Screen() << server.Log();
  second.Send("\x1b");
  EXPECT_TRUE(second.WaitForEnd(kStepMs).has_value());
  first.Send("\x1b");
  EXPECT_TRUE(first.WaitForEnd(kStepMs).has_value());
  EXPECT_EQ(StatusOf(server.Port(), "GET / HTTP/1.1\r\nHost: x\r\n\r\n", "127.0.0.4"), 200);
  // The log holds the two sessions' lines and nothing a socket wrote.
  server.Signal(SIGTERM);
  EXPECT_EQ(server.WaitExit(6000), 0) << server.Log();
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u) << server.Log();
  for (const std::string& line : lines) {
    EXPECT_NE(line.find(" end=aborted"), std::string::npos) << line;
    for (const char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << line;
  }
}

TEST(WebAttacks, AsRootTheServerRefusesToRunWithoutAUserToRunAs) {
  if (geteuid() != 0) GTEST_SKIP() << "only root is refused";
  ScratchDirectory dir;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(fds[1], STDERR_FILENO);
    if (chdir(dir.path.c_str()) != 0) _exit(127);
    execl(KVR_APP_PATH, KVR_APP_PATH, "--serve", "127.0.0.1:0", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string said(512, '\0');
  const ssize_t got = read(fds[0], said.data(), said.size());
  said.resize(got > 0 ? static_cast<size_t>(got) : 0);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
  EXPECT_EQ(Count(said, "\n"), 1u) << said;
  EXPECT_NE(said.find("--user"), std::string::npos) << said;

  // Told to run as nobody, it listens and then is nobody.
  fs::permissions(dir.path, fs::perms::all);
  WebServerProcess asNobody({"--user", "nobody"}, dir.path.string());
  ASSERT_NE(asNobody.Port(), 0) << asNobody.Log();
  std::ifstream proc("/proc/" + std::to_string(asNobody.Pid()) + "/status");
  std::string line, uids;
  while (std::getline(proc, line)) {
    if (line.starts_with("Uid:")) uids = line;
  }
  const std::string nobody = std::to_string(65534);
  EXPECT_EQ(uids, "Uid:\t" + nobody + "\t" + nobody + "\t" + nobody + "\t" + nobody) << uids;
}

}  // namespace
