// The command line: a table of options, read into a plain struct before the
// terminal is touched.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/group_details.h"
#include "terminal/terminal_setting.h"

struct ProgramOptions {
  bool showHelp = false;
  bool showVersion = false;
  std::string outputDirectory;  // empty: the current directory
  std::string inboxDirectory;   // --inbox; empty: none (a door's inbox is the output directory)
  std::string inboxGroup;       // --inbox-group: a group name or number
  std::string logFile;          // --log; empty: the session's line goes to standard error
  TerminalRequest terminal;     // --door, --charset, --colors
  std::string serve;            // --serve [ADDRESS:]PORT; empty: run in the terminal
  int maxSessions = 32;         // --max-sessions
  std::string configFile;       // --config FILE; empty: none
  GroupDetails group;           // from the configuration file; else the built-in details
  // The browser front's defences: sessions from one address, the proxies
  // whose X-Forwarded-For is believed, the account to run as.
  int maxSessionsPerAddress = 4;            // --max-sessions-per-address
  std::vector<std::string> trustedProxies;  // --trusted-proxy, repeatable
  std::string user;                         // --user
  // The review board's accounts: the file, and a reviewer to add or remove.
  std::string reviewersFile;   // --reviewers FILE; empty: beside the inbox
  std::string addReviewer;     // --add-reviewer NAME
  std::string removeReviewer;  // --remove-reviewer NAME
  // The host's command told of each application stored in an inbox: a
  // program and its arguments (the configuration's on_application).
  std::vector<std::string> onApplication;
  // The staff's commands, which read the inbox and end: --list [DIR]
  // (DIR empty: the configured inbox) and --show REFERENCE.
  bool listInbox = false;
  std::string listDirectory;
  std::string showReference;
  // The configuration file's [samples]: what one application's samples may
  // be, in megabytes and files.
  int samplesMaxFileMb = 20;
  int samplesMaxTotalMb = 100;
  int samplesMaxFiles = 50;
};

struct ParsedOptions {
  ProgramOptions options;
  std::string error;  // the first mistake on the command line; empty if none
};

// A door, a server and --inbox serve many applicants into one directory:
// each application goes into a folder of its own there (an inbox), and each
// session leaves one line in the log.
bool UsesInbox(const ProgramOptions& options);

// Reads the arguments that follow the program name over base (the
// configuration file's settings, else the defaults). Options are long
// options only; a value follows as the next argument or after "=".
ParsedOptions ParseProgramOptions(std::span<const std::string_view> arguments);
ParsedOptions ParseProgramOptions(std::span<const std::string_view> arguments, const ProgramOptions& base);

// Sets the option named ("--inbox") to value as the command line would;
// returns what is wrong with the value, or an empty text.
std::string ApplyOption(ProgramOptions& options, std::string_view name, std::string_view value);

// The usage, without a line end after its last line: the options that
// take a value (wrapped within 79 columns), then the ones that only answer.
std::string UsageText();
std::string HelpText();
std::string VersionText();

// Reads argv over the --config file where one is named, and answers --help
// and --version on standard output and a mistake on standard error. Returns the exit status when the program ends
// here, nullopt when it goes on with options.
std::optional<int> TakeProgramOptions(int argc, const char* const argv[], ProgramOptions& options);
