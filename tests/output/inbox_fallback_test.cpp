// On a file system with neither unnamed files (O_TMPFILE) nor a rename that
// refuses to replace (RENAME_NOREPLACE), say one shared over the network,
// the inbox writes each file under its own name in a hidden folder and looks
// before it renames. A child process runs the writes under a system call
// filter that fails those two calls as such a file system does.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "output/inbox.h"

namespace {

namespace fs = std::filesystem;

#if defined(__x86_64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned kAuditArch = 0;
#endif

// O_TMPFILE without O_DIRECTORY: the bit that asks for an unnamed file.
constexpr unsigned kUnnamedFileBit = 020000000;

// openat with the unnamed-file bit fails with EOPNOTSUPP and renameat2
// with any flag with EINVAL; everything else runs.
bool FailUnnamedFilesAndExclusiveRenames() {
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 0, 8),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamedFileBit, 0, 4),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 0, 2),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

fs::path inboxDirectory;
std::vector<std::string> seenWhileWriting;

ssize_t WriteWhileLooking(int fd, const void* data, size_t size) {
  for (const auto& entry : fs::recursive_directory_iterator(inboxDirectory)) {
    seenWhileWriting.push_back(entry.path().lexically_relative(inboxDirectory).string());
  }
  return ::write(fd, data, size);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs in the filtered child; returns what went wrong, empty when nothing did.
std::string WriteTwoApplicationsInOneSecond() {
  if (!FailUnnamedFilesAndExclusiveRenames()) return "the filter cannot be set";
  if (open(inboxDirectory.c_str(), O_TMPFILE | O_WRONLY, 0600) >= 0 || errno != EOPNOTSUPP) {
    return "unnamed files still work";
  }
  if (syscall(SYS_renameat2, AT_FDCWD, "/nonexistent-a", AT_FDCWD, "/nonexistent-b", RENAME_NOREPLACE) == 0 ||
      errno != EINVAL) {
    return "exclusive renames still work";
  }
  const auto now = std::chrono::system_clock::now();
  std::vector<std::string> paths;
  for (const char* text : {"first\r\n", "second\r\n"}) {
    const auto path = WriteIntoInbox(InboxSetting{inboxDirectory.string(), std::nullopt}, "ab-kvr.app", text, now,
                                      WriteWhileLooking);
    if (!std::holds_alternative<std::string>(path)) return "a write failed";
    paths.push_back(std::get<std::string>(path));
  }
  if (paths[0] == paths[1]) return "the second replaced the first: " + paths[0];
  if (ReadFile(inboxDirectory / paths[0]) != "first\r\n" || ReadFile(inboxDirectory / paths[1]) != "second\r\n") {
    return "the files are not what was written";
  }
  // Besides the first application, only hidden names were there while the bytes went out.
  const std::string firstFolder = paths[0].substr(0, paths[0].find('/'));
  for (const std::string& seen : seenWhileWriting) {
    if (!seen.starts_with(kInboxHiddenPrefix) && !seen.starts_with(firstFolder)) return "seen while writing: " + seen;
  }
  for (const auto& entry : fs::directory_iterator(inboxDirectory)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(kInboxHiddenPrefix)) return "left behind: " + name;
    struct stat status {};
    lstat(entry.path().c_str(), &status);
    if ((status.st_mode & 07777) != 0700) return "folder not private: " + name;
    lstat((entry.path() / "ab-kvr.app").c_str(), &status);
    if ((status.st_mode & 07777) != 0600) return "file not private in " + name;
  }
  return "";
}

TEST(InboxFallback, WithoutUnnamedFilesOrExclusiveRenamesEachApplicationStillArrivesWholeInItsOwnFolder) {
  if (kAuditArch == 0) GTEST_SKIP() << "no system call filter written for this machine";
  std::string pattern = (fs::temp_directory_path() / "kvr-inbox-fallback-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  inboxDirectory = pattern;
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    const std::string fault = WriteTwoApplicationsInOneSecond();
    (void)!write(report[1], fault.data(), fault.size());
    _exit(fault.empty() ? 0 : 1);
  }
  close(report[1]);
  std::string fault(512, '\0');
  const ssize_t got = read(report[0], fault.data(), fault.size());
  fault.resize(got > 0 ? static_cast<size_t>(got) : 0);
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << fault;
  EXPECT_EQ(fault, "");
  fs::remove_all(inboxDirectory);
}

}  // namespace
