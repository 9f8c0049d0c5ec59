/*
 * Starts a private sshd for end-to-end tests and builds ssh client command lines that log in to
 * it. The constructor runs its steps in order: check the tools, make keys in the scratch
 * directory, take the hosting guide's sshd snippet with the caller's replacements, write a config
 * around it, fork sshd, then poll its log until it listens. The first step that fails sets fault_
 * and returns, leaving the later steps undone. The destructor signals the server's process group
 * and removes /run/sshd only if this object made it, and Client reuses the same scratch keys and
 * port_.
 */
#include "e2e/ssh_host.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/free_port.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSshd = "/usr/sbin/sshd";
constexpr const char* kSnippetHead = "# /etc/ssh/sshd_config.d/kvr-app.conf";

// Runs a command to its end with its output thrown away; its exit status,
// or -1.
int Run(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  // In the child every standard stream goes to /dev/null; exit status 127 reports an exec that
  // failed.
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  // A child ended by a signal gives -1, the same as a failed fork or wait.
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

// Skips lines up to one equal to four spaces plus kSnippetHead, then keeps each following line
// that starts with four spaces, without them, and stops at the first that does not; "    Port 22"
// is kept as "Port 22\n". With no file or no head line the result is empty.
std::string GuideSshdSnippet(const fs::path& guide) {
  std::ifstream in(guide);
  std::string line, snippet;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside) {
      inside = line == std::string("    ") + kSnippetHead;
      continue;
    }
    if (line.rfind("    ", 0) != 0) break;
    snippet += line.substr(4) + "\n";
  }
  return snippet;
}

std::string CurrentUserName() {
  const passwd* entry = getpwuid(geteuid());
  return entry != nullptr ? entry->pw_name : "";
}

bool ProcessWithArgumentRuns(const std::string& text) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string line = ReadFile(entry.path() / "cmdline");
    // cmdline separates arguments with NUL; as spaces, the text may span arguments, such as "-f
    // /tmp/x".
    for (char& c : line) c = c == '\0' ? ' ' : c;
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

SshHost::SshHost(const SshHostOptions& options) {
  for (const char* tool : {kSshd, "/usr/bin/ssh", "/usr/bin/ssh-keygen"}) {
    if (access(tool, X_OK) != 0) {
      fault_ = std::string(tool) + " is missing: make test installs openssh-server and openssh-client";
      return;
    }
  }
  // scratch_ is built before this body runs; an empty path means it could not be made.
  if (scratch_.path.empty()) {
    fault_ = "no scratch directory";
    return;
  }
  const fs::path dir = scratch_.path;
  for (const char* key : {"host_key", "client_key"}) {
    // -N "" leaves the keys without a passphrase, which Client's BatchMode=yes needs; each call
    // writes the key and key.pub.
    if (Run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "kvr-app-test", "-f", (dir / key).string()}) != 0) {
      fault_ = std::string("ssh-keygen could not make ") + key;
      return;
    }
  }
  WriteText(dir / "authorized_keys", ReadFile(dir / "client_key.pub"));

  std::string snippet = GuideSshdSnippet(KVR_HOSTING_DOC_PATH);
  if (snippet.empty()) {
    fault_ = std::string("the hosting guide has no sshd snippet under \"") + kSnippetHead + "\"";
    return;
  }
  // Replacements run in order, each on the first occurrence only, so a later pair sees the text
  // earlier pairs produced.
  for (const auto& [from, to] : options.replacements) {
    const size_t at = snippet.find(from);
    if (at == std::string::npos) {
      fault_ = "the hosting guide's sshd snippet has no \"" + from + "\":\n" + snippet;
      return;
    }
    snippet.replace(at, from.size(), to);
  }
  // The snippet is a drop-in included ahead of the server's own settings,
  // as Debian's sshd_config includes sshd_config.d/*.conf.
  WriteText(dir / "kvr-app.conf", snippet);
  // The port is only chosen here; the readiness loop below is what shows sshd bound it.
  port_ = FreeLoopbackPort();
  std::ostringstream config;
  // Every file sshd reads or writes stays in the scratch directory (PidFile none, its own host key
  // and authorized keys); StrictModes no keeps sshd from refusing them over their owner or modes.
  config << "Include " << (dir / "kvr-app.conf").string() << "\n"
         << "Port " << port_ << "\n"
         << "ListenAddress 127.0.0.1\n"
         << "HostKey " << (dir / "host_key").string() << "\n"
         << "PidFile none\n"
         << "AuthorizedKeysFile " << (dir / "authorized_keys").string() << "\n"
         << "StrictModes no\n"
         << "UsePAM no\n"
         << "PasswordAuthentication no\n"
         << "KbdInteractiveAuthentication no\n"
         << "LogLevel VERBOSE\n";
  WriteText(dir / "sshd_config", config.str());

  // As root, sshd wants its privilege separation directory; where the
  // system has none (sshd is not running), it gets one in a mount
  // namespace of its own, so nothing is left behind. Where no namespace
  // can be made, the directory is made and removed again.
  const bool root = geteuid() == 0;
  bool ownRun = root && access("/run/sshd", F_OK) != 0;
  // Running unshare with true only probes whether a mount namespace can be made here; on failure
  // the directory is made on the system and the destructor removes it.
  if (ownRun && Run({"unshare", "--mount", "--propagation", "private", "true"}) != 0) {
    ownRun = false;
    if (mkdir("/run/sshd", 0755) != 0) {
      fault_ = "/run/sshd is missing and can be made neither in a mount namespace nor on the system";
      return;
    }
    madePrivilegeDirectory_ = true;
  }
  const std::string logPath = (dir / "sshd.log").string();
  const std::string configPath = (dir / "sshd_config").string();
  pid_ = fork();
  if (pid_ == 0) {
    // setsid puts the child at the head of a new process group whose id is pid_, the group the
    // destructor signals with kill(-pid_).
    setsid();
    // A test that dies takes its server with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // -D keeps sshd in the foreground and -e sends its log to standard error, which is the
    // sshd.log that Log() reads.
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(log, 1);
    dup2(log, 2);
    if (ownRun) {
      // In the new namespace a tmpfs covers /run, /run/sshd is made on it, and sh execs sshd,
      // passed as $0, with the remaining arguments as "$@".
      execlp("unshare", "unshare", "--mount", "--propagation", "private", "sh", "-c",
             "mount -t tmpfs -o mode=0755 kvr-app-test /run && mkdir -m 0755 /run/sshd && exec \"$0\" \"$@\"", kSshd,
             "-D", "-e", "-f", configPath.c_str(), static_cast<char*>(nullptr));
    } else {
      execl(kSshd, kSshd, "-D", "-e", "-f", configPath.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  // Polls every 20 ms, for at most 15 s, for the listening line naming this port; the child
  // exiting or the deadline passing ends the wait with the log in fault_.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (Log().find("Server listening on 127.0.0.1 port " + std::to_string(port_)) == std::string::npos) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_ || std::chrono::steady_clock::now() > deadline) {
      pid_ = -1;
      fault_ = "sshd did not start:\n" + Log();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

SshHost::~SshHost() {
  if (pid_ > 0) {
    // The listener; the callers' connections end with their clients.
    kill(-pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  // Only a directory made on the system is removed; one made in the namespace went away with it.
  if (madePrivilegeDirectory_) rmdir("/run/sshd");
}

PtyOptions SshHost::Client(bool withTerminal) const {
  const fs::path dir = scratch_.path;
  PtyOptions options;
  options.program = "/usr/bin/ssh";
  // -F /dev/null ignores any user ssh configuration, and the scratch known_hosts with
  // StrictHostKeyChecking=no takes the fresh host key without a prompt.
  options.arguments = {"-F", "/dev/null", withTerminal ? "-tt" : "-T", "-p", std::to_string(port_),
                       "-i", (dir / "client_key").string(), "-o", "IdentitiesOnly=yes",
                       "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no",
                       "-o", "UserKnownHostsFile=" + (dir / "known_hosts").string(), "-o", "LogLevel=ERROR",
                       "-o", "SendEnv=LANG LC_ALL LC_CTYPE COLORTERM", CurrentUserName() + "@127.0.0.1"};
  return options;
}

std::string SshHost::Log() const { return ReadFile(scratch_.path / "sshd.log"); }
