// The browser front measured against the built program's server with
// WebSocket callers that speak the wire as the page does:
//  - the bytes on the wire for the whole scripted session after the page
//    (start, the information screen and back, a board application, the
//    closing pages and the sign-off), with and without permessage-deflate;
//  - the server idle: its processor time over some seconds with no caller,
//    and a session's while it waits on the menu;
//  - 200 sessions at once, each scripted through a board application: every
//    file byte-exact, each session's time beside a lone one's, and the
//    memory of the session processes (PSS and USS) while all 200 run.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/board_application.h"
#include "e2e/web_caller.h"
#include "e2e/web_server_process.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSessions = 200;
constexpr int kStepMs = 300000;  // two hundred sessions share two cores

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// The processor time a process has used, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Memory {
  long pssKiB = 0, ussKiB = 0;
};

Memory MemoryOf(pid_t pid) {
  Memory memory;
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string name;
  long value = 0;
  std::string unit;
  while (rollup >> name) {
    if (name == "Pss:" || name == "Private_Clean:" || name == "Private_Dirty:") {
      rollup >> value >> unit;
      if (name == "Pss:") memory.pssKiB = value;
      else memory.ussKiB += value;
    } else {
      std::getline(rollup, unit);
    }
  }
  return memory;
}

std::string StemOfAbbrev(std::string stem) {
  for (char& c : stem) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return stem;
}

// The inbox's files by name: each application is in a folder of its own.
std::map<std::string, std::filesystem::path> InboxFiles(const std::filesystem::path& inbox) {
  std::map<std::string, std::filesystem::path> files;
  for (const auto& folder : std::filesystem::directory_iterator(inbox)) {
    if (!folder.is_directory()) continue;
    for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
      files[file.path().filename().string()] = file.path();
    }
  }
  return files;
}

struct Applicant {
  std::string handle, abbrev;
};

// One scripted board application from the main menu to the session's end.
bool Apply(WebCaller& caller, const Applicant& applicant, std::string& problem) {
  const auto step = [&](bool done, const char* what) {
    if (!done && problem.empty()) problem = std::string("no ") + what + "\n" + caller.Screen();
    return done;
  };
  if (!step(TypeBoardApplication(caller, applicant.handle, applicant.abbrev, kStepMs), "board form")) return false;
  if (!step(caller.WaitForText("Press enter...", kStepMs), "first closing page")) return false;
  caller.Send("\r");
  if (!step(caller.WaitForText(" You'll be notified soon.", kStepMs), "second closing page")) return false;
  if (!step(caller.WaitForText("Press enter...", kStepMs), "second page's end")) return false;
  caller.Send("\r");
  return step(caller.WaitForEnd(kStepMs) == wire::EndHow::kProgramEnded, "end of the session");
}

void MeasureWholeSession(int port, bool deflate) {
  WebCallerOptions options;
  options.deflate = deflate;
  WebCaller caller(port, options);
  std::string problem;
  bool done = caller.WaitForText("board application", kStepMs);
  caller.Settle();
  caller.Send("\x1b[B\x1b[B\r");  // the information screen
  done = done && caller.WaitForText("Information about KOLVAR PRODUCTIONS", kStepMs);
  caller.Settle();
  caller.Send("\r");
  // The menu opens again on its first item, where the application starts.
  done = done && Apply(caller, {"Zed Nasi", "TB"}, problem);
  std::printf("  %-44s %7.1f KB in %lld messages%s\n",
              deflate ? "whole session, permessage-deflate" : "whole session, uncompressed",
              static_cast<double>(caller.WireBytes()) / 1000.0, static_cast<long long>(caller.MessagesReceived()),
              done ? "" : "  (INCOMPLETE)");
  if (!problem.empty()) std::printf("%s\n", problem.c_str());
}

}  // namespace

// With "--bytes" only the whole session's bytes are measured.
int main(int argc, char* argv[]) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const bool bytesOnly = argc > 1 && std::string_view(argv[1]) == "--bytes";
  std::printf("The browser front (kvr-app --serve on loopback)\n");
  {
    ScratchDirectory dir;
    WebServerProcess server({}, dir.path.string());
    if (server.Port() == 0) {
      std::printf("  the server did not start:\n%s\n", server.Log().c_str());
      return 1;
    }
    MeasureWholeSession(server.Port(), true);
    MeasureWholeSession(server.Port(), false);
    if (bytesOnly) return 0;

    server.WaitForSessions(0, 5000);
    const double before = CpuSeconds(server.Pid());
    std::this_thread::sleep_for(std::chrono::seconds(5));
    std::printf("  %-44s %7.3f s of processor in 5 s\n", "idle server", CpuSeconds(server.Pid()) - before);

    WebCaller waiting(server.Port());
    waiting.WaitForText("board application", kStepMs);
    waiting.Settle(1000, 10000);
    const std::vector<pid_t> sessions = server.Sessions();
    if (!sessions.empty()) {
      const double sessionBefore = CpuSeconds(sessions[0]);
      std::this_thread::sleep_for(std::chrono::seconds(5));
      std::printf("  %-44s %7.3f s of processor in 5 s\n", "a session waiting on the menu",
                  CpuSeconds(sessions[0]) - sessionBefore);
    }
  }

  ScratchDirectory dir;
  WebServerProcess server({"--max-sessions", std::to_string(kSessions)}, dir.path.string());
  std::vector<Applicant> applicants;
  for (int i = 0; i < kSessions; ++i) {
    applicants.push_back({"Applicant " + std::to_string(i + 1),
                          {static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26)}});
  }

  // A lone session first, then all at once.
  double lone = 0;
  {
    WebCaller caller(server.Port());
    std::string problem;
    const auto start = Clock::now();
    if (!Apply(caller, {"Lone Applicant", "LO"}, problem)) std::printf("lone session: %s\n", problem.c_str());
    lone = Seconds(Clock::now() - start);
    for (const auto& [name, path] : InboxFiles(dir.path)) std::filesystem::remove_all(path.parent_path());
  }
  server.WaitForSessions(0, 5000);

  std::vector<std::unique_ptr<WebCaller>> callers;
  std::vector<double> times(kSessions, 0);
  std::vector<std::string> problems(kSessions);
  std::atomic<int> started{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kSessions; ++i) callers.push_back(std::make_unique<WebCaller>(server.Port()));
  for (int i = 0; i < kSessions; ++i) {
    threads.emplace_back([&, i] {
      const auto start = Clock::now();
      ++started;
      if (Apply(*callers[i], applicants[i], problems[i])) times[i] = Seconds(Clock::now() - start);
    });
  }
  // The memory of every session process, once all of them are in the form.
  std::this_thread::sleep_for(std::chrono::seconds(8));
  long pss = 0, uss = 0;
  const std::vector<pid_t> sessions = server.Sessions();
  for (pid_t pid : sessions) {
    const Memory memory = MemoryOf(pid);
    pss += memory.pssKiB;
    uss += memory.ussKiB;
  }
  const Memory serverMemory = MemoryOf(server.Pid());
  for (std::thread& thread : threads) thread.join();

  int exact = 0, completed = 0;
  const std::map<std::string, std::filesystem::path> inbox = InboxFiles(dir.path);
  for (int i = 0; i < kSessions; ++i) {
    if (times[i] > 0) ++completed;
    const auto found = inbox.find(StemOfAbbrev(applicants[i].abbrev) + "-kvr.app");
    const std::string onDisk = found == inbox.end() ? std::string() : ReadFile(found->second);
    const std::vector<wire::FileMessage> files = callers[i]->Files();
    if (!onDisk.empty() && WithDateLineOf(ExpectedBoardFile(applicants[i].handle, applicants[i].abbrev), onDisk) == onDisk &&
        files.size() == 1 && files[0].bytes == onDisk) {
      ++exact;
    }
  }
  std::vector<double> sorted;
  for (double t : times) {
    if (t > 0) sorted.push_back(t);
  }
  std::sort(sorted.begin(), sorted.end());
  std::printf("  %-44s %d of %d completed, %d files byte-exact and downloaded alike\n", "200 sessions at once",
              completed, kSessions, exact);
  if (!sorted.empty()) {
    std::printf("  %-44s lone %.1f s; at once min %.1f / median %.1f / max %.1f s (max %.2fx lone)\n",
                "session time", lone, sorted.front(), sorted[sorted.size() / 2], sorted.back(), sorted.back() / lone);
  }
  if (!sessions.empty()) {
    std::printf("  %-44s PSS %.2f MB, USS %.2f MB per session (%zu sampled); server PSS %.2f MB\n",
                "memory", static_cast<double>(pss) / 1024.0 / static_cast<double>(sessions.size()),
                static_cast<double>(uss) / 1024.0 / static_cast<double>(sessions.size()), sessions.size(),
                static_cast<double>(serverMemory.pssKiB) / 1024.0);
  }
  for (int i = 0; i < kSessions; ++i) {
    if (!problems[i].empty()) {
      std::printf("  session %d: %s\n", i + 1, problems[i].c_str());
      break;
    }
  }
  return completed == kSessions && exact == kSessions ? 0 : 1;
}
