// The load run: fifty applicants at once, each the built program in a
// pseudo-terminal of its own, each completing a board application into one
// shared inbox (--inbox), with one session log (--log). Forty use
// abbreviations of their own; ten share one, with handles of their own so
// that every file can be traced to its writer. Every file is checked
// against what the program's own writer makes of the same answers, every
// applicant's file must be there once, private, in a folder of its own,
// and the log must hold one line per session naming that folder. What each
// program used (processor time, peak memory) is printed as min / median /
// max.
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/board_application.h"
#include "e2e/pty_session.h"
#include "form/form_model.h"
#include "output/application_text.h"
#include "platform/cp437.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSessions = 50;
constexpr int kSharingOneName = 10;
const std::string kSharedAbbrev = "ZZ";
constexpr int kStepTimeoutMs = 180000;  // fifty programs share two cores

struct Applicant {
  std::string handle;  // UTF-8, as typed
  std::string abbrev;
};

struct SessionResult {
  bool completed = false;
  std::string problem;
  PtyExit exit;
  double cpuMs = 0;
  double peakKiB = 0;
};

std::vector<Applicant> Applicants() {
  std::vector<Applicant> applicants;
  for (int i = 0; i < kSessions; ++i) {
    char handle[32];
    std::snprintf(handle, sizeof handle, "Applicant %02d", i + 1);
    const bool sharing = i >= kSessions - kSharingOneName;
    const std::string own{static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26)};  // AA, AB, ...
    applicants.push_back({handle, sharing ? kSharedAbbrev : own});
  }
  return applicants;
}

std::string StemOf(const std::string& abbrev) {
  std::string stem = abbrev;
  for (char& c : stem) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return stem;
}

// The file the program's own writer makes of the applicant's answers; its
// date line is taken from the file on disk once its form is checked.
std::string ExpectedFile(const Applicant& applicant) {
  FormModel model = BuildBoardForm();
  model.answer[1][1] = Utf8ToCp437(applicant.handle);
  model.answer[1][2] = Utf8ToCp437(applicant.abbrev);
  return ApplicationFileText(model, StemOf(applicant.abbrev), GroupDetails{}, std::chrono::system_clock::now());
}

bool Step(SessionResult& result, PtySession& session, bool done, const char* what) {
  if (!done && result.problem.empty()) result.problem = std::string("no ") + what + "\n" + session.Screen();
  return done;
}

// One whole board application, each step waiting for the screen it needs;
// the closing pages are read to their end.
void Apply(PtySession& session, const Applicant& applicant, SessionResult& result) {
  const auto row = [&](int number, std::string_view text) {
    return [&session, number, text] { return session.Row(number).starts_with(text); };
  };
  const bool typed = TypeBoardApplication(session, applicant.handle, applicant.abbrev, kStepTimeoutMs);
  if (!Step(result, session, typed, "board form")) return;
  if (!Step(result, session, session.WaitFor(row(16, "Press enter..."), kStepTimeoutMs), "first closing page")) return;
  session.Send(ptykeys::kEnter);
  if (!Step(result, session, session.WaitFor(row(20, "Press enter..."), kStepTimeoutMs), "second closing page")) return;
  session.Send(ptykeys::kEnter);
  const std::optional<PtyExit> end = session.WaitExit(kStepTimeoutMs);
  if (!Step(result, session, end.has_value(), "end of the program")) return;
  result.exit = *end;
  result.completed = end->exited && end->status == 0;
  if (!result.completed) result.problem = "ended with " + std::to_string(end->status);
  const rusage& usage = session.Usage();
  result.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
  result.peakKiB = static_cast<double>(usage.ru_maxrss);
}

struct Spread {
  double min = 0, median = 0, max = 0;
};

Spread SpreadOf(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back()};
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "kvr-load-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("kvr_load_run");
    return 2;
  }
  const fs::path top = pattern;
  const fs::path dir = top / "inbox";
  const fs::path logFile = top / "sessions.log";
  fs::create_directory(dir);
  const std::vector<Applicant> applicants = Applicants();

  // Every program is started before any thread runs, so that no fork
  // happens while other threads hold locks; the programs wait on their
  // terminals until they are read.
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<PtySession>> sessions;
  PtyOptions options;
  options.workingDirectory = top.string();
  options.arguments = {"--inbox", dir.string(), "--log", logFile.string()};
  for (int i = 0; i < kSessions; ++i) sessions.push_back(std::make_unique<PtySession>(options));
  std::vector<SessionResult> results(kSessions);
  std::vector<std::thread> threads;
  for (int i = 0; i < kSessions; ++i) {
    threads.emplace_back([&, i] { Apply(*sessions[i], applicants[i], results[i]); });
  }
  for (std::thread& thread : threads) thread.join();
  const double wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  sessions.clear();

  bool allWell = true;
  int completed = 0;
  for (int i = 0; i < kSessions; ++i) {
    if (results[i].completed) {
      ++completed;
    } else {
      allWell = false;
      std::printf("session %d (%s): %s\n", i + 1, applicants[i].handle.c_str(), results[i].problem.c_str());
    }
  }

  // The inbox: one folder per session, each with one whole file, every
  // applicant's file there exactly once.
  std::vector<int> found(kSessions, 0);
  int folders = 0, leftOver = 0, unexpected = 0, notPrivate = 0;
  std::set<std::string> folderNames;
  static const std::regex kFolderName(R"(\d{8}T\d{6}Z-\d{4})");
  for (const std::string& folder : FileNames(dir)) {
    ++folders;
    folderNames.insert(folder);
    if (!std::regex_match(folder, kFolderName) || !fs::is_directory(dir / folder)) {
      ++unexpected;
      continue;
    }
    if (fs::status(dir / folder).permissions() != fs::perms::owner_all) ++notPrivate;
    for (const std::string& name : FileNames(dir / folder)) {
      if (name.ends_with(".tmp")) {
        ++leftOver;
        continue;
      }
      const fs::path file = dir / folder / name;
      if (fs::status(file).permissions() != (fs::perms::owner_read | fs::perms::owner_write)) ++notPrivate;
      const std::string onDisk = ReadFile(file);
      int matches = 0;
      for (int i = 0; i < kSessions; ++i) {
        if (StemOf(applicants[i].abbrev) + "-kvr.app" != name) continue;
        if (WithDateLineOf(ExpectedFile(applicants[i]), onDisk) == onDisk) {
          ++found[static_cast<size_t>(i)];
          ++matches;
        }
      }
      if (matches != 1) ++unexpected;
    }
  }
  int present = 0, sharedPresent = 0;
  for (int i = 0; i < kSessions; ++i) {
    if (found[static_cast<size_t>(i)] != 1) continue;
    ++present;
    if (applicants[i].abbrev == kSharedAbbrev) ++sharedPresent;
  }

  // The log: one line per session, each naming a folder of the inbox.
  int logLines = 0, logCompleted = 0;
  std::set<std::string> logged;
  std::ifstream log(logFile);
  static const std::regex kLogLine(R"(\S+Z kvr-app\[\d+\] end=completed file="([^/"]+)/[a-z]{2}-kvr\.app")");
  for (std::string line; std::getline(log, line);) {
    ++logLines;
    std::smatch match;
    if (std::regex_match(line, match, kLogLine)) {
      ++logCompleted;
      logged.insert(match[1].str());
    }
  }
  allWell = allWell && present == kSessions && folders == kSessions && leftOver == 0 && unexpected == 0 &&
            notPrivate == 0 && logLines == kSessions && logCompleted == kSessions && logged == folderNames;

  std::vector<double> cpu, peak;
  for (const SessionResult& result : results) {
    if (!result.completed) continue;
    cpu.push_back(result.cpuMs);
    peak.push_back(result.peakKiB);
  }
  const Spread cpuSpread = SpreadOf(cpu);
  const Spread peakSpread = SpreadOf(peak);

  std::printf("Load run: %d sessions at once, each a board application into one inbox\n", kSessions);
  std::printf("  %-34s %d of %d\n", "completed, exit status 0", completed, kSessions);
  std::printf("  %-34s %d of %d whole, byte-exact (date line by its form)\n", "applicants' files in the inbox",
              present, kSessions);
  const std::string sharedName = StemOf(kSharedAbbrev) + "-kvr.app (" + std::to_string(kSharingOneName) + " writers)";
  std::printf("  %-34s %d of %d kept\n", sharedName.c_str(), sharedPresent, kSharingOneName);
  std::printf("  %-34s %d, %d not 0700/0600\n", "folders", folders, notPrivate);
  std::printf("  %-34s %d temporary, %d unexpected\n", "files left over", leftOver, unexpected);
  std::printf("  %-34s %d lines, %d completed naming their folder\n", "session log", logLines, logCompleted);
  std::printf("  %-34s %.1f s\n", "wall time, all sessions", wallSeconds);
  std::printf("\n  %-22s %10s %10s %10s\n", "per session", "min", "median", "max");
  std::printf("  %-22s %10.0f %10.0f %10.0f\n", "processor time (ms)", cpuSpread.min, cpuSpread.median, cpuSpread.max);
  std::printf("  %-22s %10.0f %10.0f %10.0f\n", "peak memory (KiB)", peakSpread.min, peakSpread.median,
              peakSpread.max);
  std::printf("\n%s\n", allWell ? "All checks passed." : "CHECKS FAILED");

  if (allWell) {
    fs::remove_all(top);
  } else {
    std::printf("The directory is kept for a look: %s\n", top.c_str());
  }
  return allWell ? 0 : 1;
}
