#include "program_run.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "board/samples_routes.h"
#include "door/door_link.h"
#include "door/door_plan.h"
#include "output/application_reference.h"
#include "output/output_directory.h"
#include "output/session.h"
#include "platform/monotonic_clock.h"
#include "board/review_board.h"
#include "board/reviewer_accounts.h"
#include "program_options.h"
#include "reviewer_command.h"
#include "program_staff.h"
#include "shell/main_loop.h"
#include "terminal/terminal_platform.h"
#include "web/web_server.h"

namespace {

// The inbox and the log where the options use one (UsesInbox). Says a fault
// in one line on standard error.
bool MakeInboxAndLog(const ProgramOptions& options, Session& session) {
  InboxSetting inbox;
  inbox.directory = std::string(1, '.');  // the output directory, entered by then
  std::string error;
  if (!options.inboxGroup.empty()) {
    inbox.group = InboxGroupNamed(options.inboxGroup, error);
    if (!inbox.group) {
      std::fprintf(stderr, "kvr-app: %s\n", error.c_str());
      return false;
    }
  }
  session.inbox = inbox;
  session.log.enabled = true;
  if (!options.logFile.empty()) {
    session.log.fd = OpenSessionLog(options.logFile, error, inbox.group);
    if (session.log.fd < 0) {
      std::fprintf(stderr, "kvr-app: %s\n", error.c_str());
      return false;
    }
  }
  return true;
}

// The address an ssh client came from: SSH_CONNECTION's first field
// ("client port server port"); empty outside ssh.
std::string SshClientAddress() {
  const char* connection = std::getenv("SSH_CONNECTION");
  return connection == nullptr ? std::string() : ClientAddress(connection);
}

// The samples of the inbox's applications: kept in their folders, their
// keys in the inbox, within the configuration's limits.
SamplesSetting SamplesOf(const ProgramOptions& options, const Session& session) {
  SamplesSetting samples;
  samples.place.inbox = std::string(1, '.');  // the output directory, entered by then
  if (session.inbox) samples.place.group = session.inbox->group;
  constexpr uint64_t kMegabyte = 1024 * 1024;
  samples.limits.maxFileBytes = static_cast<uint64_t>(options.samplesMaxFileMb) * kMegabyte;
  samples.limits.maxTotalBytes = static_cast<uint64_t>(options.samplesMaxTotalMb) * kMegabyte;
  samples.limits.maxFiles = options.samplesMaxFiles;
  return samples;
}

// Where the group names the browser front's public address, an applicant
// who applied in a terminal is given a one-time code to upload samples there.
void OfferSampleCodes(const ProgramOptions& options, Session& session) {
  session.sampleCode = [samples = SamplesOf(options, session)](const std::string& reference) {
    return OfferSampleCode(samples, reference);
  };
}

bool SetUpInboxAndLog(const ProgramOptions& options, const DoorPlan& plan, Session& session) {
  if (!UsesInbox(options)) return true;
  if (!MakeInboxAndLog(options, session)) return false;
  OfferSampleCodes(options, session);
  if (plan.door) {
    session.log.handle = plan.caller.handle;
    session.log.node = std::to_string(plan.caller.node);
  } else {
    session.log.from = SshClientAddress();
  }
  return true;
}

// The absolute name of path as named from the current directory.
std::string AbsolutePath(const std::string& path) {
  if (path.starts_with('/')) return path;
  char here[PATH_MAX];
  return getcwd(here, sizeof here) != nullptr ? std::string(here) + "/" + path : path;
}

// How the fronts tell the session's end: its line in the log.
std::function<void(SessionEnd)> LogEndOf(Session& session) {
  return [&session](SessionEnd how) { LogSessionEnd(session, how); };
}

// The review board at /review/: the inbox and the accounts named from
// where the program started, their sessions in memory every request's
// process shares. Says a fault in one line on standard error.
bool AddReviewBoard(const ProgramOptions& options, const std::string& inbox, WebServerSetting& setting) {
  ReviewBoardSetting board;
  board.inbox = AbsolutePath(inbox.empty() ? std::string(".") : inbox);
  board.accountsFile = AbsolutePath(ReviewerAccountsPath(options));
  board.secureCookies = options.group.publicUrl.starts_with("https://");
  std::string error;
  if (!ReadReviewerAccounts(board.accountsFile, error)) {
    std::fprintf(stderr, "kvr-app: %s\n", error.c_str());
    return false;
  }
  board.memory = MapReviewMemory();
  if (board.memory == nullptr) {
    std::fprintf(stderr, "kvr-app: the review board's memory cannot be had\n");
    return false;
  }
  setting.routes.push_back(ReviewBoardRoute(board));
  return true;
}

// kvr-app --serve: every session stores into the inbox (--inbox, else the
// output directory) and writes its own line in the log. Each session's
// process starts from its own copy of this session.
int Serve(const ProgramOptions& options, const WriterCalls& writerCalls, const WebSessionLimits& limits) {
  WebServerSetting setting;
  setting.limits = limits;
  ParseServeAddress(options.serve, setting.address);  // checked with the options
  setting.maxSessions = options.maxSessions;
  Session session;
  session.group = options.group;
  session.onApplication = options.onApplication;
  if (!MakeInboxAndLog(options, session)) return 2;
  setting.keptFd = session.log.fd;
  // Samples: the page of a stored application gets a token, the closing
  // screens a code, and the server takes the uploads.
  const SamplesSetting samples = SamplesOf(options, session);
  OfferSampleCodes(options, session);
  setting.routes = SamplesRoutes(samples);
  setting.program = {LogEndOf(session), [&session, writerCalls] { RunMainLoop(session, writerCalls); }};
  // The browser front's defences, and what each session's line and inbox learn from the server.
  setting.maxSessionsPerAddress = options.maxSessionsPerAddress;
  setting.trustedProxies = options.trustedProxies;
  setting.user = options.user;
  setting.program.samplesOffer = [samples](const StoredApplication& stored) {
    return OfferSamples(samples, ApplicationReference(stored.inboxPath));
  };
  setting.program.started = [&session](const WebSessionFacts& facts) {
    session.log.from = facts.from;
    if (session.inbox) session.inbox->writing = facts.writing;
  };
  if (!options.logFile.empty()) {
    // Named from where the program started: the output directory is entered below.
    const std::string path = AbsolutePath(options.logFile);
    const int fd = session.log.fd;
    const std::optional<gid_t> group = session.inbox ? session.inbox->group : std::nullopt;
    setting.reopenLog = [path, fd, group] { return ReopenSessionLog(path, fd, group); };
  }
  const std::string& directory = options.inboxDirectory.empty() ? options.outputDirectory : options.inboxDirectory;
  if (!AddReviewBoard(options, directory, setting)) return 2;
  if (!EnterOutputDirectory(directory)) return 2;
  return RunWebServer(setting);
}

}  // namespace

int RunProgram(int argc, char* argv[], const DoorLimits& doorLimits, const WriterCalls& writerCalls,
               const WebSessionLimits& webLimits) {
  ProgramOptions options;
  if (const auto status = TakeProgramOptions(argc, argv, options)) return *status;
  if (const auto status = RunReviewerCommand(options)) return *status;
  if (options.listInbox || !options.showReference.empty()) return RunStaffCommand(options);
  if (!options.serve.empty()) return Serve(options, writerCalls, webLimits);
  // The drop file and the log are opened before the output directory is
  // entered, so that a relative path names them from where the program was
  // started.
  DoorPlan door;
  if (const auto status = PlanDoor(options.terminal.doorFile, door)) return *status;
  TerminalPlan plan;
  if (const auto status = PlanTerminal(options.terminal, door.caller.input, door.caller.output, plan)) return *status;
  Session session;
  session.group = options.group;
  session.onApplication = options.onApplication;
  if (!SetUpInboxAndLog(options, door, session)) return 2;
  const std::string& directory = options.inboxDirectory.empty() ? options.outputDirectory : options.inboxDirectory;
  if (!EnterOutputDirectory(directory)) return 2;
  // A door's caller is reached through the door's link; a terminal at hand
  // through the plain one.
  std::unique_ptr<CallerLink> caller =
      door.door ? NewDoorLink(door.caller, MonotonicMicros(), doorLimits) : std::make_unique<CallerLink>();
  if (const auto status = StartTerminalPlatform(plan, std::move(caller), LogEndOf(session))) {
    LogSessionEnd(session, *status == 0 ? SessionEnd::kAborted : SessionEnd::kFailed);
    return *status;
  }
  RunMainLoop(session);
}
