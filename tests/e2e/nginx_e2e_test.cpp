// kvr-app --serve behind Debian's nginx, set up with the hosting guide's own
// location block, on a loopback port other than 443: the page's Origin
// then carries a port, which the proxy must pass on in Host.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/board_application.h"
#include "e2e/free_port.h"
#include "e2e/web_caller.h"
#include "e2e/web_server_process.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStepMs = 30000;
constexpr const char* kNginx = "/usr/sbin/nginx";

// The guide's nginx block: the indented lines from "location / {" on.
std::string GuideNginxBlock(const fs::path& guide) {
  std::ifstream in(guide);
  std::string line, block;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside) {
      inside = line == "    location / {";
      if (!inside) continue;
    } else if (line.rfind("    ", 0) != 0) {
      break;
    }
    block += line.substr(4) + "\n";
  }
  return block;
}

// nginx in the foreground with a configuration of its own in a scratch
// directory, listening on one loopback port; stopped with the test.
class NginxProcess {
 public:
  NginxProcess(const fs::path& directory, int port, const std::string& location) {
    const fs::path conf = directory / "nginx.conf";
    std::ofstream out(conf);
    out << "daemon off;\nworker_processes 1;\nuser root;\n"
        << "error_log " << (directory / "error.log").string() << ";\n"
        << "pid " << (directory / "nginx.pid").string() << ";\n"
        << "events { worker_connections 64; }\n"
        << "http {\n  access_log off;\n";
    for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
      out << "  " << temp << "_temp_path " << (directory / temp).string() << ";\n";
    }
    out << "  server {\n    listen 127.0.0.1:" << port << ";\n" << location << "  }\n}\n";
    out.close();
    pid_ = fork();
    if (pid_ == 0) {
      execl(kNginx, kNginx, "-p", directory.c_str(), "-c", conf.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~NginxProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGQUIT);
    waitpid(pid_, nullptr, 0);
  }
  NginxProcess(const NginxProcess&) = delete;
  NginxProcess& operator=(const NginxProcess&) = delete;

 private:
  pid_t pid_ = -1;
};

// Waits until the proxy answers the page.
bool WaitForPage(int port, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    if (HttpGet(port, "/").status == 200) return true;
    usleep(50000);
  }
  return false;
}

TEST(Nginx, TheGuidesBlockOnAnotherPortCarriesABoardApplicationThrough) {
  if (access(kNginx, X_OK) != 0) GTEST_SKIP() << "nginx is not installed";
  if (geteuid() != 0) GTEST_SKIP() << "the proxy's configuration here runs its worker as root";
  const std::string block = GuideNginxBlock(KVR_HOSTING_DOC_PATH);
  const std::string upstream = "http://127.0.0.1:8080";
  ASSERT_NE(block.find(upstream), std::string::npos) << "the hosting guide's nginx block:\n" << block;

  ScratchDirectory inbox, proxyDirectory;
  WebServerProcess server({}, inbox.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  std::string location = block;
  location.replace(location.find(upstream), upstream.size(), "http://127.0.0.1:" + std::to_string(server.Port()));
  const int proxyPort = FreeLoopbackPort();
  ASSERT_NE(proxyPort, 0);
  ASSERT_NE(proxyPort, 443);
  NginxProcess nginx(proxyDirectory.path, proxyPort, location);
  ASSERT_TRUE(WaitForPage(proxyPort, 10000)) << ReadFile(proxyDirectory.path / "error.log");

  WebCaller caller(proxyPort);  // Origin http://127.0.0.1:PORT, the proxy's own
  ASSERT_TRUE(caller.Connected()) << server.Log();
  ASSERT_TRUE(TypeBoardApplication(caller, "Proxy Sysop", "PX", kStepMs)) << caller.Screen();
  ASSERT_TRUE(caller.WaitForText("Press enter...", kStepMs)) << caller.Screen();
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitForText(" You'll be notified soon.", kStepMs)) << caller.Screen();
  ASSERT_TRUE(caller.WaitForText("Press enter...", kStepMs)) << caller.Screen();
  caller.Send("\r");
  EXPECT_EQ(caller.WaitForEnd(kStepMs), wire::EndHow::kProgramEnded) << caller.Screen();

  // One folder in the inbox with the file the download carried.
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(inbox.path)) {
    if (entry.path().filename() != ".sample-keys") folders.push_back(entry.path());
  }
  ASSERT_EQ(folders.size(), 1u);
  const std::string onDisk = ReadFile(folders[0] / "px-kvr.app");
  EXPECT_EQ(WithDateLineOf(ExpectedBoardFile("Proxy Sysop", "PX"), onDisk), onDisk);
  const std::vector<wire::FileMessage> files = caller.Files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].bytes, onDisk);
}

}  // namespace
