// The command line: a table of options, read into a plain struct before the
// terminal is touched.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
  // The browser front's defences: sessions from one address, the proxies
  // whose X-Forwarded-For is believed, the account to run as.
  int maxSessionsPerAddress = 4;            // --max-sessions-per-address
  std::vector<std::string> trustedProxies;  // --trusted-proxy, repeatable
  std::string user;                         // --user
};

struct ParsedOptions {
  ProgramOptions options;
  std::string error;  // the first mistake on the command line; empty if none
};

// A door, a server and --inbox serve many applicants into one directory:
// each application goes into a folder of its own there (an inbox), and each
// session leaves one line in the log.
bool UsesInbox(const ProgramOptions& options);

// Reads the arguments that follow the program name. Options are long
// options only; a value follows as the next argument or after "=".
ParsedOptions ParseProgramOptions(std::span<const std::string_view> arguments);

// The usage, without a line end after its last line: the options that
// take a value (wrapped within 79 columns), then the ones that only answer.
std::string UsageText();
std::string HelpText();
std::string VersionText();

// Reads argv and answers --help and --version on standard output and a
// mistake on standard error. Returns the exit status when the program ends
// here, nullopt when it goes on with options.
std::optional<int> TakeProgramOptions(int argc, const char* const argv[], ProgramOptions& options);
