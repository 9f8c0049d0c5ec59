/*
 * Parses the long options from a constant table into ProgramOptions, checks the combinations that
 * only make sense together, and writes the usage, help and version texts from the same rows. Each
 * OptionRow pairs a name and value label with a function that checks and stores the value, so
 * ParseArguments, ApplyOption, UsageText and HelpText all read one list. TakeProgramOptions is the
 * entry point for argv. It reads the command line once to find --config, loads that file into
 * fresh options, and reads the command line again over them. Only then does it check combinations
 * and print help, version or a fault.
 */
#include "program_options.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "build_revision.h"
#include "platform/session_limits.h"
#include "program_config.h"
#include "board/reviewer_accounts.h"
#include "screen/failure_table.h"
#include "web/serve_address.h"

namespace {

// One row per option. An option that takes a value names it in valueName;
// apply stores the value and returns what is wrong with it, or nothing.
struct OptionRow {
  std::string_view name;
  std::string_view valueName;
  std::string_view help;
  // Each row's lambda captures nothing, so it converts to this plain function pointer, and that
  // lets the whole table be constexpr. It returns an empty string when the value is accepted, else
  // one line naming the option.
  std::string (*apply)(ProgramOptions& options, std::string_view value);
};

// Shared by --add-reviewer and --remove-reviewer so their faults word the rule the same way.
// ValidReviewerName does the actual test.
constexpr std::string_view kReviewerNameRule = "a name of 1-32 of a-z, 0-9, '.', '-' and '_'";

// Builds a message such as "option '--charset' takes utf-8 or cp437, not 'latin1'".
std::string NotOneOf(std::string_view option, std::string_view choices, std::string_view value) {
  return "option '" + std::string(option) + "' takes " + std::string(choices) + ", not '" + std::string(value) + "'";
}

// Row order is the order of both the usage line and the help list. Rows whose valueName is empty
// (--help, --version) are the ones that only answer and exit.
constexpr OptionRow kOptionRows[] = {
    {"--output-dir", "DIR", "the application file's directory (default: the current)",
     [](ProgramOptions& options, std::string_view value) {
       options.outputDirectory = value;
       return std::string();
     }},
    {"--inbox", "DIR", "a new private folder under DIR for each application",
     [](ProgramOptions& options, std::string_view value) {
       options.inboxDirectory = value;
       return std::string();
     }},
    {"--inbox-group", "GROUP", "let GROUP, one of yours, read the inbox",
     [](ProgramOptions& options, std::string_view value) {
       options.inboxGroup = value;
       return std::string();
     }},
    {"--log", "FILE", "append each session's line to FILE, not to stderr",
     [](ProgramOptions& options, std::string_view value) {
       options.logFile = value;
       return std::string();
     }},
    {"--door", "FILE", "run as a BBS door for the caller a DOOR32.SYS file names",
     [](ProgramOptions& options, std::string_view value) {
       options.terminal.doorFile = value;
       return std::string();
     }},
    {"--charset", "SET", "utf-8 or cp437 (default: the locale's; cp437 in a door)",
     [](ProgramOptions& options, std::string_view value) {
       if (value == "utf-8") {
         options.terminal.charset = OutputCharset::kUtf8;
       } else if (value == "cp437") {
         options.terminal.charset = OutputCharset::kCp437;
       } else {
         return NotOneOf("--charset", "utf-8 or cp437", value);
       }
       return std::string();
     }},
    {"--colors", "N", "16, 256 or 24bit (default: what the terminal shows)",
     [](ProgramOptions& options, std::string_view value) {
       if (value == "16") {
         options.terminal.colours = ColourChoice::k16;
       } else if (value == "256") {
         options.terminal.colours = ColourChoice::k256;
       } else if (value == "24bit") {
         options.terminal.colours = ColourChoice::kTrueColour;
       } else {
         return NotOneOf("--colors", "16, 256 or 24bit", value);
       }
       return std::string();
     }},
    {"--serve", "[ADDRESS:]PORT", "serve it to web browsers (default address 127.0.0.1)",
     [](ProgramOptions& options, std::string_view value) {
       // The address is parsed here only to reject a bad value early. The text itself is stored,
       // and Serve parses it again when it starts listening.
       ServeAddress address;
       const std::string problem = ParseServeAddress(value, address);
       if (!problem.empty()) return "option '--serve': " + problem + ", not '" + std::string(value) + "'";
       options.serve = value;
       return std::string();
     }},
    {"--max-sessions", "N", "with --serve, at most N sessions at once (default 32)",
     [](ProgramOptions& options, std::string_view value) {
       int number = 0;
       // from_chars accepts no leading '+' or spaces. Any text left after the digits fails the end
       // test, so "12x" is refused. A number too large for int sets an error, and "0" or "-3"
       // parse but fall outside 1..10000.
       const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
       if (error != std::errc() || end != value.data() + value.size() || number < 1 || number > 10000) {
         return NotOneOf("--max-sessions", "a number from 1 to 10000", value);
       }
       options.maxSessions = number;
       return std::string();
     }},
    {"--config", "FILE", "read the group's details and settings from FILE",
     [](ProgramOptions& options, std::string_view value) {
       options.configFile = value;
       return std::string();
     }},
    {"--max-sessions-per-address", "N", "with --serve, at most N sessions an address (default 4)",
     [](ProgramOptions& options, std::string_view value) {
       // Same check as --max-sessions, with its own option name in the message.
       int number = 0;
       const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
       if (error != std::errc() || end != value.data() + value.size() || number < 1 || number > 10000) {
         return NotOneOf("--max-sessions-per-address", "a number from 1 to 10000", value);
       }
       options.maxSessionsPerAddress = number;
       return std::string();
     }},
    {"--trusted-proxy", "ADDR", "with --serve, take X-Forwarded-For from ADDR (repeatable)",
     [](ProgramOptions& options, std::string_view value) {
       const std::string text(value);
       // Sized for an in6_addr, so one buffer holds either family's binary form. Only success
       // matters, and the text as given is what gets stored.
       unsigned char address[sizeof(in6_addr)];
       if (inet_pton(AF_INET, text.c_str(), address) != 1 && inet_pton(AF_INET6, text.c_str(), address) != 1) {
         return NotOneOf("--trusted-proxy", "an IPv4 or IPv6 address", value);
       }
       // Appends rather than replaces, so the option may be given several times. Each valid
       // address is kept in order.
       options.trustedProxies.push_back(text);
       return std::string();
     }},
    {"--user", "NAME", "with --serve, run as NAME once listening (needed as root)",
     [](ProgramOptions& options, std::string_view value) {
       options.user = value;
       return std::string();
     }},
    {"--reviewers", "FILE", "the review board's accounts (default: beside the inbox)",
     [](ProgramOptions& options, std::string_view value) {
       options.reviewersFile = value;
       return std::string();
     }},
    {"--add-reviewer", "NAME", "add a reviewer, or give one a new password, and exit",
     [](ProgramOptions& options, std::string_view value) {
       // Checked at parse time so that a bad name stops the program before any accounts file is
       // touched.
       if (!ValidReviewerName(value)) return NotOneOf("--add-reviewer", kReviewerNameRule, value);
       options.addReviewer = value;
       return std::string();
     }},
    {"--remove-reviewer", "NAME", "remove a reviewer and exit",
     [](ProgramOptions& options, std::string_view value) {
       if (!ValidReviewerName(value)) return NotOneOf("--remove-reviewer", kReviewerNameRule, value);
       options.removeReviewer = value;
       return std::string();
     }},
    {"--list", "[DIR]", "list the applications in DIR (default: the inbox) and exit",
     [](ProgramOptions& options, std::string_view value) {
       // The flag is set even when the value is empty. An empty listDirectory means the configured
       // inbox, and CombinationError refuses the case where there is neither.
       options.listInbox = true;
       options.listDirectory = value;
       return std::string();
     }},
    {"--show", "REFERENCE", "show the application REFERENCE in the inbox and exit",
     [](ProgramOptions& options, std::string_view value) {
       options.showReference = value;
       return std::string();
     }},
    {"--help", "", "show this help and exit",
     [](ProgramOptions& options, std::string_view) {
       options.showHelp = true;
       return std::string();
     }},
    {"--version", "", "show the version and exit",
     [](ProgramOptions& options, std::string_view) {
       options.showVersion = true;
       return std::string();
     }},
};

// Exact, linear match over the table. An abbreviation such as "--out" is not found and becomes an
// unknown option.
const OptionRow* FindOption(std::string_view name) {
  for (const OptionRow& row : kOptionRows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

std::string Quoted(std::string_view text) { return std::string("'").append(text).append("'"); }

// Pads only, never truncates. A text already at or past width comes back unchanged.
std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// Gives the left column of help and usage, for example "--output-dir DIR", or just "--help" when
// there is no value.
std::string OptionWithValue(const OptionRow& row) {
  std::string text(row.name);
  if (!row.valueName.empty()) text.append(" ").append(row.valueName);
  return text;
}

// Options that only mean something beside others.
std::string CombinationError(const ProgramOptions& options) {
  // Only the first broken rule is reported, so the order of these tests decides which message a
  // user sees when several apply.
  if (!options.inboxDirectory.empty() && !options.outputDirectory.empty()) {
    return "options '--inbox' and '--output-dir' name two places; give one";
  }
  if (!options.serve.empty() && !options.terminal.doorFile.empty()) {
    return "options '--serve' and '--door' cannot be used together";
  }
  if (options.serve.empty() && (!options.user.empty() || !options.trustedProxies.empty())) {
    return "options '--user' and '--trusted-proxy' need '--serve'";
  }
  if (!options.addReviewer.empty() && !options.removeReviewer.empty()) {
    return "options '--add-reviewer' and '--remove-reviewer' cannot be used together";
  }
  // UsesInbox is declared in the header, so it can be used here before its definition below.
  const bool inbox = UsesInbox(options);
  if (!options.inboxGroup.empty() && !inbox) return "option '--inbox-group' needs '--inbox', '--door' or '--serve'";
  if (!options.logFile.empty() && !inbox) return "option '--log' needs '--inbox', '--door' or '--serve'";
  if (options.listInbox && !options.showReference.empty()) return "options '--list' and '--show' cannot be used together";
  // The inbox may come from the configuration file as well as --inbox. By the time this runs both
  // have been merged into options, so either one satisfies --list and --show.
  if (options.listInbox && options.listDirectory.empty() && options.inboxDirectory.empty()) {
    return "option '--list' needs a directory: --list DIR, '--inbox DIR' or inbox in the configuration file";
  }
  if (!options.showReference.empty() && options.inboxDirectory.empty()) {
    return "option '--show' needs the inbox: '--inbox DIR' or inbox in the configuration file";
  }
  return std::string();
}

}  // namespace

// True for --inbox, --door or --serve, the three ways many applicants can share one directory.
bool UsesInbox(const ProgramOptions& options) {
  return !options.inboxDirectory.empty() || !options.terminal.doorFile.empty() || !options.serve.empty();
}

namespace {

// The command line onto parsed.options, each option applied as it comes.
void ParseArguments(std::span<const std::string_view> arguments, ParsedOptions& parsed) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // Parsing stops at the first argument not starting with "--", and at a bare "--". "-x" and
    // "--" are called unknown options; "-" and "foo" are called unexpected arguments.
    if (!argument.starts_with("--") || argument == "--") {
      parsed.error = (argument.starts_with("-") && argument != "-" ? "unknown option " : "unexpected argument ") +
                     Quoted(argument);
      return;
    }
    // Only the first '=' splits, so "--log=a=b" names --log with value "a=b". Without '=' the find
    // gives npos, and substr then keeps the whole argument as the name.
    const size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const OptionRow* row = FindOption(name);
    if (row == nullptr) {
      parsed.error = "unknown option " + Quoted(name);
      return;
    }
    std::string_view value;
    // A value in brackets may be left out: the next argument is it only
    // where it is not another option.
    const bool optionalValue = row->valueName.starts_with('[') && row->valueName.ends_with(']');
    // With "--list" last, or before "--show R", the row is applied with an empty value. "--list
    // /srv" falls through and takes "/srv" as its value, and "--list=/srv" takes the text after
    // '='.
    if (optionalValue && equals == std::string_view::npos &&
        (i + 1 >= arguments.size() || arguments[i + 1].starts_with("--"))) {
      parsed.error = row->apply(parsed.options, value);
      if (!parsed.error.empty()) return;
      continue;
    }
    if (row->valueName.empty()) {
      if (equals != std::string_view::npos) {
        parsed.error = "option " + Quoted(name) + " takes no value";
        return;
      }
    } else if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // The next argument is consumed as the value whatever it looks like. Only bracketed optional
      // values look ahead for "--".
      value = arguments[++i];
    }
    // Catches both "--inbox=" and "--inbox" given as the last argument. Neither can store an empty
    // value for an option that needs one.
    if (!row->valueName.empty() && value.empty()) {
      parsed.error = "option " + Quoted(name) + " needs a value: " + OptionWithValue(*row);
      return;
    }
    parsed.error = row->apply(parsed.options, value);
    if (!parsed.error.empty()) return;
  }
  return;
}

}  // namespace

// Starts from a copy of base, so options absent from the command line keep base's values. Only the
// first mistake, from parsing or from combinations, ends up in error.
ParsedOptions ParseProgramOptions(std::span<const std::string_view> arguments, const ProgramOptions& base) {
  ParsedOptions parsed;
  parsed.options = base;
  ParseArguments(arguments, parsed);
  if (parsed.error.empty()) parsed.error = CombinationError(parsed.options);
  return parsed;
}

// Starts from the ProgramOptions defaults instead of a base.
ParsedOptions ParseProgramOptions(std::span<const std::string_view> arguments) {
  ParsedOptions parsed;
  ParseArguments(arguments, parsed);
  if (parsed.error.empty()) parsed.error = CombinationError(parsed.options);
  return parsed;
}

// Uses the same row functions as the command line, so a value is checked and stored identically.
// Combinations are not checked here.
std::string ApplyOption(ProgramOptions& options, std::string_view name, std::string_view value) {
  const OptionRow* row = FindOption(name);
  return row != nullptr ? row->apply(options, value) : "unknown option " + Quoted(name);
}

std::string UsageText() {
  // The options that take a value wrap under the first one, within 79 columns.
  const std::string lead = "Usage: kvr-app";
  std::string text = lead;
  size_t lineStart = 0;
  std::string answers;
  for (const OptionRow& row : kOptionRows) {
    if (!row.valueName.empty()) {
      const std::string item = " [" + OptionWithValue(row) + "]";
      // Measures the current line from lineStart. "Usage: kvr-app" is 14 columns and "
      // [--output-dir DIR]" is 19, so the first line starts at 33. An item that would pass 79
      // starts a new line indented 14 spaces to align under the first option.
      if (text.size() - lineStart + item.size() > 79) {
        text += "\n";
        lineStart = text.size();
        text += std::string(lead.size(), ' ');
      }
      text += item;
    } else {
      answers += (answers.empty() ? "" : " | ") + std::string(row.name);
    }
  }
  // The seven spaces align "kvr-app" under the one after "Usage: ". The answer-only options join
  // as "--help | --version".
  return text + "\n       kvr-app " + answers;
}

std::string HelpText() {
  // Ties the help text's "an hour at most" to the constant, so changing the limit fails the build
  // until the text is changed.
  static_assert(kSessionLimitMinutes == 60, "the help says an hour at most");
  // An option wider than the column has its help on the next line.
  constexpr size_t kColumn = 16;
  size_t width = 0;
  for (const OptionRow& row : kOptionRows) {
    // The column is the widest option no longer than 16. "--output-dir DIR" is exactly 16, so rows
    // like "--max-sessions-per-address N" go on a line of their own.
    if (OptionWithValue(row).size() <= kColumn) width = std::max(width, OptionWithValue(row).size());
  }
  std::string text = UsageText() + "\n\n";
  text +=
      "The membership application of KOLVAR PRODUCTIONS, full-screen in a terminal\n"
      "of at least 80 columns and 24 rows. Pick an artist or a board application\n"
      "from the menu, fill in the form, and the program writes the application file\n"
      "to pack with samples of your work and send to the group. It shows UTF-8 or\n"
      "code page 437, as the locale says, in 24-bit, 256 or 16 colours.\n"
      "\n"
      "As a BBS door (--door) it serves the caller the drop file names: telnet on\n"
      "the inherited socket (comm type 2), or standard input and output (comm type\n"
      "0), in code page 437 and ANSI colour. The board's minutes left are kept and\n"
      "a caller who types nothing for " + std::to_string(kIdleLimitMinutes) + " minutes is let go, warned on row 25 two\n"
      "minutes and one minute before; these and a lost carrier end the program at\n"
      "once, writing no file. Esc on the notice of a window too small goes back to\n"
      "the board.\n"
      "\n"
      "With --serve it serves web browsers instead: a page that draws the screen\n"
      "as the VGA did, and each applicant's session in a process of its own, with\n"
      "the same idle limit, an hour at most, and the file offered as a download.\n"
      "SIGTERM or SIGINT end every session and the server.\n"
      "\n"
      "Options:\n";
  for (const OptionRow& row : kOptionRows) {
    const std::string option = OptionWithValue(row);
    if (option.size() > width) {
      // The help is indented width + 4, which matches the "  " + padded option + "  " of the short
      // rows, so all help texts start in one column.
      text += "  " + option + "\n" + std::string(width + 4, ' ') + std::string(row.help) + "\n";
    } else {
      text += "  " + Padded(option, width) + "  " + std::string(row.help) + "\n";
    }
  }
  text +=
      "\n"
      "Keys:\n"
      "  Up, Down          move the menu bar; previous or next field\n"
      "  Enter             choose a menu item; next field; go on from a page\n"
      "  Space             tick or untick an art class\n"
      "  PgDn, PgUp        next page, previous page; PgDn on the last page finishes\n"
      "  Left, Right       move the cursor in a field\n"
      "  Home, End         to the start or the end of a field\n"
      "  Del, Backspace    delete the character under or left of the cursor\n"
      "  Esc               leave a form (its answers are lost); in the menu, quit\n"
      "\n"
      "File:\n"
      "  <abbrev>-kvr.app in the output directory, named after the 2-letter\n"
      "  abbreviation in lower case: code page 437 text with CR LF line ends. It is\n"
      "  written under a temporary name beside it and renamed into place when\n"
      "  complete, so an earlier file of the name stays whole if writing fails.\n"
      "\n"
      "Inbox (--inbox, and always in a door):\n"
      "  Each application goes into a new folder under the directory, named by the\n"
      "  UTC time and a number (20261213T061502Z-0001/ab-kvr.app), so none replaces\n"
      "  another and a listing sorts in arrival order. Folders are 0700 and files\n"
      "  0600 (0750 and 0640, owned by the group, with --inbox-group) whatever the\n"
      "  umask; a local run's file follows the umask. Each session writes one line\n"
      "  to standard error or the --log file: the time, the board user's handle and\n"
      "  node or the ssh client's address, how it ended, the folder written and its\n"
      "  name as the reference the applicant was shown; never the form's answers.\n"
      "\n"
      "Configuration (--config FILE):\n"
      "  A TOML file with the group's addresses (submission, first_contact,\n"
      "  second_contact), public_url, and inbox, inbox_group, log, serve,\n"
      "  max_sessions, output_dir, charset, colors or reviewers as the options; an\n"
      "  option on the command line wins. Without it the program reads no file.\n"
      "  on_application = [\"PROGRAM\", \"ARG\", ...] is run with no shell for each\n"
      "  application stored in an inbox, its folder added as the last argument and\n"
      "  KVR_KIND, KVR_HANDLE and KVR_REFERENCE in its environment; the session does\n"
      "  not wait for it, and a failure is one line in the log.\n"
      "\n"
      "For the group's staff:\n"
      "  --list prints the inbox as a table (time, reference, kind, handle,\n"
      "  abbreviation, e-mail, samples, state); --show REFERENCE prints one\n"
      "  application, marking a new one seen where its folder is yours to write.\n"
      "  Both print UTF-8, code page 437 or ASCII, as the locale or --charset says.\n"
      "\n"
      "Review board (--serve, at /review/):\n"
      "  The group's reviewers log in to list the applications, read each one, see\n"
      "  its samples and record a decision with a note. Their accounts are in the\n"
      "  --reviewers file (default: reviewers beside the inbox), as Argon2id hashes;\n"
      "  --add-reviewer NAME reads the password from the terminal without echo, or\n"
      "  from standard input.\n"
      "\n"
      "Exit status:\n"
      "  0   done, or a door's caller was told that an ANSI terminal is needed\n"
      "  1   with --list or --show, an inbox or application that cannot be read\n"
      "  2   a mistake on the command line, an output directory that cannot be\n"
      "      used, standard input or output not a terminal, a locale whose\n"
      "      character set is neither UTF-8 nor code page 437, or a drop file or\n"
      "      caller's descriptor that cannot be used\n";
  // Lists only the failure table's entries that have a fileCause. Their codes and messages follow
  // the fixed exit statuses above.
  for (const FailureEntry& failure : kFailureTable) {
    if (failure.fileCause.empty()) continue;
    text.append("  ").append(std::to_string(failure.code)).append("  ").append(failure.message);
    text.append(": ").append(failure.fileCause).append("\n");
  }
  return text;
}

std::string VersionText() {
  std::string text = "kvr-app " KVR_VERSION;
  // KVR_REVISION is a string literal, so it joins the text at compile time. When it is empty, the
  // "(git ...)" part is left out.
  if (std::string_view(KVR_REVISION).size() > 0) text += " (git " KVR_REVISION ")";
  return text + "\n";
}

std::optional<int> TakeProgramOptions(int argc, const char* const argv[], ProgramOptions& options) {
  // Skips argv[0]. std::min makes argc of 0 give an empty list instead of starting past the end.
  const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
  ParsedOptions parsed;
  ParseArguments(arguments, parsed);
  // The config file is skipped after a parse error and for --help or --version. That way a broken
  // or missing file does not hide the command-line fault, the help or the version.
  if (parsed.error.empty() && !parsed.options.configFile.empty() && !parsed.options.showHelp &&
      !parsed.options.showVersion) {
    // The file first, then the command line again over it.
    ProgramOptions fromFile;
    // Read into fresh defaults, not into the first pass's result. Settings from the first pass,
    // such as repeated --trusted-proxy entries, are therefore not counted twice.
    const std::string fault = ReadProgramConfig(parsed.options.configFile, fromFile);
    if (!fault.empty()) {
      std::fprintf(stderr, "kvr-app: %s\n", fault.c_str());
      return 2;
    }
    // The second pass applies every command-line option over the file's values, so an option given
    // on the command line replaces the file's setting.
    parsed = ParsedOptions{fromFile, std::string()};
    ParseArguments(arguments, parsed);
  }
  // Combinations are checked once, on the merged result, so a setting from the file can satisfy a
  // rule such as --show needing an inbox.
  if (parsed.error.empty()) parsed.error = CombinationError(parsed.options);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "kvr-app: %s\n%s\n", parsed.error.c_str(), UsageText().c_str());
    return 2;
  }
  // Copied out before help or version is answered, so the caller's options reflect the parse even
  // when the program ends here with status 0.
  options = parsed.options;
  if (options.showHelp || options.showVersion) {
    const std::string text = options.showHelp ? HelpText() : VersionText();
    std::fputs(text.c_str(), stdout);
    return 0;
  }
  return std::nullopt;
}
