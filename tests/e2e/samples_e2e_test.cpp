// Samples carried with an application: uploaded with the token the page is
// given when the application is stored, or with the one-time code a door's
// closing screen shows, into the application's own samples/ folder; and
// the uploads a server must refuse.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "board/sample_keys.h"
#include "e2e/board_application.h"
#include "e2e/drop_file.h"
#include "e2e/socat_door.h"
#include "e2e/web_caller.h"
#include "e2e/web_server_process.h"
#include "support/telnet_peer.h"

namespace {

namespace fs = std::filesystem;
namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr int kStepMs = 30000;

struct Field {
  std::string name;
  std::string value;
};

// One POST with these header fields and body; the whole answer, as the
// server closes the connection after it.
HttpAnswer Post(int port, const std::string& target, const std::vector<Field>& fields, const std::string& body,
                uint64_t saidLength = UINT64_MAX) {
  net::io_context ioc;
  tcp::socket socket(ioc);
  boost::system::error_code ec;
  socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port)), ec);
  std::string request = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
  for (const Field& field : fields) request += field.name + ": " + field.value + "\r\n";
  request += "Content-Length: " + std::to_string(saidLength == UINT64_MAX ? body.size() : saidLength) + "\r\n\r\n";
  net::write(socket, net::buffer(request), ec);
  net::write(socket, net::buffer(body), ec);
  // A body cut short: the caller stops sending.
  if (saidLength != UINT64_MAX && saidLength > body.size()) socket.shutdown(tcp::socket::shutdown_send, ec);
  std::string answer;
  net::read(socket, net::dynamic_buffer(answer), ec);
  HttpAnswer parsed;
  if (answer.starts_with("HTTP/1.1 ") && answer.size() > 12) parsed.status = std::stoi(answer.substr(9, 3));
  if (const size_t end = answer.find("\r\n\r\n"); end != std::string::npos) {
    parsed.contentType = answer.substr(0, end);  // the head, for the headers' checks
    parsed.body = answer.substr(end + 4);
  }
  return parsed;
}

HttpAnswer Upload(int port, const std::string& token, const std::string& encodedName, const std::string& bytes) {
  return Post(port, "/samples/upload", {{"X-Samples-Token", token}, {"X-Sample-Name", encodedName}}, bytes);
}

// The lines of a SAMPLES text or a code's answer: token, reference, limits.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

fs::path WriteConfig(const fs::path& directory, const std::string& text) {
  const fs::path path = directory / "kvr-app.toml";
  std::ofstream(path) << text;
  return path;
}

mode_t Mode(const fs::path& path) {
  struct stat about {};
  stat(path.c_str(), &about);
  return about.st_mode & 07777;
}

// Completes a board application from the main menu through both closing
// pages; returns the SAMPLES text the page was sent.
std::string CompleteBoardApplication(WebCaller& caller, std::string_view handle, std::string_view abbreviation) {
  EXPECT_TRUE(TypeBoardApplication(caller, handle, abbreviation, kStepMs)) << caller.Screen();
  EXPECT_TRUE(caller.WaitForText("Press enter...", kStepMs)) << caller.Screen();
  caller.Send("\r");
  EXPECT_TRUE(caller.WaitForText(" You'll be notified soon.", kStepMs)) << caller.Screen();
  EXPECT_TRUE(caller.WaitForText("Press enter...", kStepMs)) << caller.Screen();
  caller.Send("\r");
  EXPECT_EQ(caller.WaitForEnd(kStepMs), wire::EndHow::kProgramEnded) << caller.Screen();
  const std::vector<std::string> offers = caller.SamplesOffers();
  EXPECT_EQ(offers.size(), 1u);
  return offers.empty() ? std::string() : offers[0];
}

std::string Bytes(size_t size, char seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 % 251);
  return bytes;
}

// Two applicants' tokens: each stores its samples, exactly and privately,
// in its own application's folder only; every upload the server must
// refuse is refused with its reason and leaves nothing.
TEST(Samples, EachApplicationsTokenStoresItsOwnSamplesAndTheRestIsRefused) {
  ScratchDirectory dir;
  ScratchDirectory settings;
  const fs::path config = WriteConfig(settings.path, "[samples]\nmax_file_mb = 1\nmax_total_mb = 3\nmax_files = 8\n");
  WebServerProcess server({"--config", config.string()}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  std::vector<std::string> offer[2];
  for (int i = 0; i < 2; ++i) {
    WebCaller caller(server.Port());
    ASSERT_TRUE(caller.Connected());
    offer[i] = Lines(CompleteBoardApplication(caller, i == 0 ? "Sam Ples" : "Other Board", i == 0 ? "SP" : "OB"));
    ASSERT_EQ(offer[i].size(), 5u);
    EXPECT_EQ(offer[i][2], "1048576");
    EXPECT_EQ(offer[i][3], "3145728");
    EXPECT_EQ(offer[i][4], "8");
  }
  const std::string& token = offer[0][0];
  const fs::path samples = dir.path / offer[0][1] / "samples";
  ASSERT_NE(offer[0][1], offer[1][1]);

  const std::string logo = Bytes(200000, 'a');
  const HttpAnswer stored = Upload(server.Port(), token, "logo%20one.ans", logo);
  EXPECT_EQ(stored.status, 200) << stored.body;
  EXPECT_EQ(stored.body, "logo one.ans\n");
  EXPECT_NE(stored.contentType.find("X-Content-Type-Options: nosniff"), std::string::npos) << stored.contentType;
  EXPECT_NE(stored.contentType.find("Content-Security-Policy: "), std::string::npos) << stored.contentType;
  EXPECT_EQ(Upload(server.Port(), offer[1][0], "theirs.zip", "PK\x03\x04").status, 200);
  EXPECT_EQ(ReadFile(samples / "logo one.ans"), logo);
  EXPECT_EQ(Mode(samples / "logo one.ans"), 0600u);
  EXPECT_EQ(ReadFile(dir.path / offer[1][1] / "samples" / "theirs.zip"), "PK\x03\x04");

  // The names an attacker would send land in the application's folder under safe names.
  struct Named {
    std::string encoded;
    std::string storedAs;
  };
  const Named names[] = {
      {"..%2F..%2Fx", "x"},
      {".htaccess", "htaccess"},
      {"nul%00byte.ans", "nul_byte.ans"},
      {std::string(300, 'n') + ".ans", std::string(116, 'n') + ".ans"},
  };
  for (const Named& named : names) {
    const HttpAnswer answer = Upload(server.Port(), token, named.encoded, "ok");
    EXPECT_EQ(answer.status, 200) << named.encoded << answer.body;
    EXPECT_EQ(answer.body, named.storedAs + "\n") << named.encoded;
    EXPECT_EQ(ReadFile(samples / named.storedAs), "ok") << named.encoded;
  }

  // What must be refused, and why.
  const SampleKeyPlace place{dir.path.string(), std::nullopt};
  const std::string expired = NewSampleToken(place, offer[0][1], std::chrono::system_clock::now() - std::chrono::seconds(1));
  ASSERT_FALSE(expired.empty());
  struct Refused {
    const char* what;
    std::vector<Field> fields;
    std::string body;
    uint64_t saidLength;
    int status;
    std::string says;
  };
  const std::string over(1048577, 'x');
  const Refused refusals[] = {
      {"over the file limit, told before the body", {{"X-Samples-Token", token}, {"X-Sample-Name", "big.zip"}}, "", over.size(),
       413, "Too large"},
      {"wrong token", {{"X-Samples-Token", token.substr(1) + "A"}, {"X-Sample-Name", "a.ans"}}, "abc", UINT64_MAX, 403,
       "not valid"},
      {"no token", {{"X-Sample-Name", "a.ans"}}, "abc", UINT64_MAX, 403, "not valid"},
      {"expired token", {{"X-Samples-Token", expired}, {"X-Sample-Name", "a.ans"}}, "abc", UINT64_MAX, 403, "not valid"},
      {"no name", {{"X-Samples-Token", token}}, "abc", UINT64_MAX, 400, "name"},
      {"broken name", {{"X-Samples-Token", token}, {"X-Sample-Name", "a%2"}}, "abc", UINT64_MAX, 400, "name"},
      {"empty", {{"X-Samples-Token", token}, {"X-Sample-Name", "a.ans"}}, "", UINT64_MAX, 400, "empty"},
      {"another site's page", {{"X-Samples-Token", token}, {"X-Sample-Name", "a.ans"}, {"Origin", "https://evil.example"}},
       "abc", UINT64_MAX, 403, "Forbidden"},
      {"cut short", {{"X-Samples-Token", token}, {"X-Sample-Name", "cut.ans"}}, "abc", 1000, 400, "did not arrive whole"},
  };
  for (const Refused& refused : refusals) {
    const HttpAnswer answer = Post(server.Port(), "/samples/upload", refused.fields, refused.body, refused.saidLength);
    EXPECT_EQ(answer.status, refused.status) << refused.what << ": " << answer.body;
    EXPECT_NE(answer.body.find(refused.says), std::string::npos) << refused.what << ": " << answer.body;
  }
  // The total: 200 KB held, so three files just under 1 MB fit twice and not thrice.
  const std::string nearlyMegabyte(1000000, 'm');
  EXPECT_EQ(Upload(server.Port(), token, "m1.bin", nearlyMegabyte).status, 200);
  EXPECT_EQ(Upload(server.Port(), token, "m2.bin", nearlyMegabyte).status, 200);
  const HttpAnswer overTotal = Upload(server.Port(), token, "m3.bin", nearlyMegabyte);
  EXPECT_EQ(overTotal.status, 413);
  EXPECT_NE(overTotal.body.find("3 MB in all"), std::string::npos) << overTotal.body;

  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(samples)) kept.push_back(entry.path().filename().string());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"htaccess", "logo one.ans", "m1.bin", "m2.bin", std::string(116, 'n') + ".ans",
                                            "nul_byte.ans", "x"}));
  // Nothing landed outside the two applications' samples folders.
  for (const auto& entry : fs::recursive_directory_iterator(dir.path)) {
    const std::string path = entry.path().string();
    if (entry.is_regular_file() && path.find("/.sample-keys/") == std::string::npos) {
      EXPECT_TRUE(path.ends_with("-kvr.app") || path.find("/samples/") != std::string::npos) << path;
    }
  }
  EXPECT_TRUE(server.WaitForSessions(0, 5000));
}

// A door's applicant is given a code with the reference where the group's
// public address is set; typed into the samples page it opens the upload
// into that application's folder, once.
TEST(Samples, ADoorApplicantsCodeOpensTheUploadOfItsApplicationOnce) {
  ScratchDirectory inbox;
  ScratchDirectory dropDirectory;
  const fs::path config = WriteConfig(dropDirectory.path, "public_url = \"https://apply.demo.example/\"\n");
  SocatDoorOptions options;
  options.arguments = {"--config", config.string(), "--door", WriteDropFile(dropDirectory.path, {}).string()};
  options.descriptor = 3;  // the drop file's telnet handle
  options.workingDirectory = inbox.path.string();
  SocatDoor door(options);
  TelnetPeer peer;
  ASSERT_TRUE(peer.Connect(door.Port())) << door.ErrorOutput();
  ASSERT_TRUE(TypeBoardApplication(peer, "Door Sysop", "DS", kStepMs)) << peer.Screen();
  ASSERT_TRUE(peer.WaitForText("Press enter...", kStepMs)) << peer.Screen();
  peer.Send("\r");
  ASSERT_TRUE(peer.WaitForText("/samples", kStepMs)) << peer.Screen();
  std::smatch found;
  const std::string screen = peer.Screen();
  ASSERT_TRUE(std::regex_search(screen, found, std::regex(R"(upload them with the code ([A-Z0-9]{4}-[A-Z0-9]{4}) at https://apply\.demo\.example/samples)")))
      << screen;
  const std::string code = found[1];
  std::smatch reference;
  ASSERT_TRUE(std::regex_search(screen, reference, std::regex(R"(Its reference is (\d{8}T\d{6}Z-\d{4})\.)"))) << screen;

  WebServerProcess server({}, inbox.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  EXPECT_EQ(Post(server.Port(), "/samples/code", {{"X-Samples-Code", "AAAA-AAAA"}}, "").status, 403);
  std::string typed = code;  // typed by hand: small letters, no dash
  typed.erase(4, 1);
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const HttpAnswer opened = Post(server.Port(), "/samples/code", {{"X-Samples-Code", typed}}, "");
  ASSERT_EQ(opened.status, 200) << opened.body;
  const std::vector<std::string> offer = Lines(opened.body);
  ASSERT_EQ(offer.size(), 5u);
  EXPECT_EQ(offer[1], reference[1]);
  EXPECT_EQ(Post(server.Port(), "/samples/code", {{"X-Samples-Code", code}}, "").status, 403) << "used once";
  EXPECT_EQ(Upload(server.Port(), offer[0], "door.ans", "ANSI art").status, 200);
  EXPECT_EQ(ReadFile(inbox.path / offer[1] / "samples" / "door.ans"), "ANSI art");
  EXPECT_EQ(Mode(inbox.path / offer[1] / "samples" / "door.ans"), 0600u);
  peer.Send("\r");
  door.WaitExit(kStepMs);
}

// Wrong codes from one address are limited; past the limit even the right
// code is refused from there.
TEST(Samples, WrongCodesFromOneAddressAreCutOff) {
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  fs::create_directory(dir.path / "20261213T061502Z-0001");
  const std::string code = NewSampleCode({dir.path.string(), std::nullopt}, "20261213T061502Z-0001",
                                         std::chrono::system_clock::now());
  for (int i = 0; i < kMaxFailedCodeTries; ++i) {
    EXPECT_EQ(Post(server.Port(), "/samples/code", {{"X-Samples-Code", "CCCC-CCCC"}}, "").status, 403);
  }
  const HttpAnswer cut = Post(server.Port(), "/samples/code", {{"X-Samples-Code", code}}, "");
  EXPECT_EQ(cut.status, 429);
  EXPECT_NE(cut.body.find("Too many wrong codes"), std::string::npos) << cut.body;
}

}  // namespace

namespace {

// Uploads that send their head and then nothing: each holds a process of
// its own, four from one address at most; a fifth from there is told 503
// while another address is still served. A stopping server ends them all
// at once and keeps nothing of them.
TEST(Samples, SlowUploadsAreCappedPerAddressAndAStoppingServerKeepsNothingOfThem) {
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  const std::string reference = "20261213T061502Z-0001";
  fs::create_directory(dir.path / reference);
  const std::string token = NewSampleToken({dir.path.string(), std::nullopt}, reference,
                                           std::chrono::system_clock::now() + std::chrono::hours(1));
  net::io_context ioc;
  const auto slowUpload = [&](const std::string& from) {
    auto connection = std::make_unique<tcp::socket>(ioc);
    boost::system::error_code ec;
    connection->open(tcp::v4(), ec);
    connection->bind(tcp::endpoint(net::ip::make_address(from), 0), ec);
    connection->connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<uint16_t>(server.Port())), ec);
    const std::string head = "POST /samples/upload HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Samples-Token: " + token +
                             "\r\nX-Sample-Name: slow.zip\r\nContent-Length: 1000\r\n\r\nPK";
    net::write(*connection, net::buffer(head), ec);
    return connection;
  };
  std::vector<std::unique_ptr<tcp::socket>> slow;
  for (int i = 0; i < 4; ++i) slow.push_back(slowUpload("127.0.0.1"));
  ASSERT_TRUE(server.WaitForSessions(4, 5000)) << "one process each";
  auto refused = slowUpload("127.0.0.1");
  std::string answer(12, '\0');
  boost::system::error_code ec;
  net::read(*refused, net::buffer(answer), ec);
  EXPECT_EQ(answer, "HTTP/1.1 503");
  slow.push_back(slowUpload("127.0.0.2"));
  EXPECT_TRUE(server.WaitForSessions(5, 5000)) << "another address is served";
  EXPECT_NE(server.Log().find("refused request too-many-requests-from-one-address from=127.0.0.1"), std::string::npos)
      << server.Log();

  server.Signal(SIGTERM);
  EXPECT_EQ(server.WaitExit(3000), 0) << server.Log();
  EXPECT_FALSE(fs::exists(dir.path / reference / "samples" / "slow.zip"));
  if (fs::exists(dir.path / reference / "samples")) {
    EXPECT_TRUE(fs::is_empty(dir.path / reference / "samples")) << "nothing half-kept";
  }
}

}  // namespace
