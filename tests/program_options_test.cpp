/*
 * Checks the command-line parser, ParseProgramOptions, and the help text. Each parse returns a
 * ParsedOptions: on success its error is empty, and otherwise the error names the first mistake,
 * even when --help is also given. The parameterised suites cover accepted lines, the terminal
 * options (door file, character set, colours) and rejected lines. Separate tests cover --list and
 * --show, the 80-column help, and the match between the file writers' failure codes and the causes
 * that --help lists.
 */
#include "program_options.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "output/file_failure.h"
#include "screen/failure_table.h"

namespace {

// Builds only the three fields that ParseGoodLines compares; the rest keep their defaults.
ProgramOptions Options(bool showHelp, bool showVersion, std::string outputDirectory) {
  ProgramOptions options;
  options.showHelp = showHelp;
  options.showVersion = showVersion;
  options.outputDirectory = std::move(outputDirectory);
  return options;
}

struct GoodCase {
  const char* name;
  std::vector<std::string_view> arguments;
  ProgramOptions options;
};

void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

class ParseGoodLines : public ::testing::TestWithParam<GoodCase> {};

TEST_P(ParseGoodLines, FillTheOptions) {
  const GoodCase& c = GetParam();
  // Called with the arguments alone, with no options from a configuration file as the base.
  const ParsedOptions parsed = ParseProgramOptions(c.arguments);
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.showHelp, c.options.showHelp);
  EXPECT_EQ(parsed.options.showVersion, c.options.showVersion);
  EXPECT_EQ(parsed.options.outputDirectory, c.options.outputDirectory);
}

// The value splits off at the first "=", so "--output-dir=a=b" gives "a=b". A value that follows
// as a separate argument is taken even when it looks like an option, and the last --output-dir
// given wins.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ParseGoodLines,
    ::testing::Values(
        GoodCase{"NoArguments", {}, Options(false, false, "")},
        GoodCase{"HelpAndVersion", {"--version", "--help"}, Options(true, true, "")},
        GoodCase{"DirectoryAsNextArgument", {"--output-dir", "out"}, Options(false, false, "out")},
        GoodCase{"DirectoryAfterEquals", {"--output-dir=a=b"}, Options(false, false, "a=b")},
        GoodCase{"LastDirectoryWins", {"--output-dir=a", "--output-dir", "b"}, Options(false, false, "b")},
        GoodCase{"ValueThatLooksLikeAnOption", {"--output-dir", "--help"}, Options(false, false, "--help")}),
    [](const auto& info) { return std::string(info.param.name); });

struct TerminalCase {
  const char* name;
  std::vector<std::string_view> arguments;
  std::string doorFile;
  // Empty when --charset is not given, so "not given" stays distinct from either character set.
  std::optional<OutputCharset> charset;
  ColourChoice colours;
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

class ParseTerminalOptions : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(ParseTerminalOptions, FillTheTerminalRequest) {
  const TerminalCase& c = GetParam();
  const ParsedOptions parsed = ParseProgramOptions(c.arguments);
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.terminal.doorFile, c.doorFile);
  EXPECT_EQ(parsed.options.terminal.charset, c.charset);
  EXPECT_EQ(parsed.options.terminal.colours, c.colours);
}

// Colours default to kAuto, and "24bit" is spelt exactly so on the command line.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ParseTerminalOptions,
    ::testing::Values(
        TerminalCase{"NoneGiven", {}, "", std::nullopt, ColourChoice::kAuto},
        TerminalCase{"Door", {"--door", "/bbs/node1/DOOR32.SYS"}, "/bbs/node1/DOOR32.SYS", std::nullopt,
                     ColourChoice::kAuto},
        TerminalCase{"Cp437And16", {"--charset=cp437", "--colors", "16"}, "", OutputCharset::kCp437,
                     ColourChoice::k16},
        TerminalCase{"Utf8And256", {"--charset", "utf-8", "--colors=256"}, "", OutputCharset::kUtf8,
                     ColourChoice::k256},
        TerminalCase{"DoorIn24Bit", {"--colors", "24bit", "--door=d.sys"}, "d.sys", std::nullopt,
                     ColourChoice::kTrueColour}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  std::vector<std::string_view> arguments;
  std::string error;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class ParseBadLines : public ::testing::TestWithParam<BadCase> {};

// Compares the whole error text, so only the first mistake on the line may be reported.
TEST_P(ParseBadLines, NameTheFirstMistake) {
  EXPECT_EQ(ParseProgramOptions(GetParam().arguments).error, GetParam().error);
}

// Covers unknown and short options, stray arguments, missing or empty values, a value given to a
// flag, values outside a fixed set, malformed --serve addresses, options that exclude one another,
// and options that need --inbox, --door or --serve. --show needs the inbox, and --list takes its
// directory from --list, --inbox or the configuration file.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ParseBadLines,
    ::testing::Values(
        BadCase{"UnknownLongOption", {"--bogus=1"}, "unknown option '--bogus'"},
        BadCase{"ShortOption", {"-h"}, "unknown option '-h'"},
        BadCase{"BareArgument", {"out"}, "unexpected argument 'out'"},
        BadCase{"SingleDash", {"-"}, "unexpected argument '-'"},
        BadCase{"MissingValueAtTheEnd", {"--output-dir"}, "option '--output-dir' needs a value: --output-dir DIR"},
        BadCase{"EmptyValue", {"--output-dir="}, "option '--output-dir' needs a value: --output-dir DIR"},
        BadCase{"ValueForAFlag", {"--version=2"}, "option '--version' takes no value"},
        BadCase{"DoorWithoutFile", {"--door"}, "option '--door' needs a value: --door FILE"},
        BadCase{"UnknownCharset", {"--charset", "latin1"}, "option '--charset' takes utf-8 or cp437, not 'latin1'"},
        BadCase{"CharsetSpeltOtherwise", {"--charset=UTF8"}, "option '--charset' takes utf-8 or cp437, not 'UTF8'"},
        BadCase{"UnknownColours", {"--colors", "8"}, "option '--colors' takes 16, 256 or 24bit, not '8'"},
        BadCase{"ServeWithoutPort", {"--serve", "localhost:"}, "option '--serve': the port must be a number from 0 to 65535, not 'localhost:'"},
        BadCase{"ServeBareIpv6", {"--serve=::1:80"}, "option '--serve': an IPv6 address goes in brackets, as in [::1]:8080, not '::1:80'"},
        BadCase{"ServeAsADoor", {"--serve", "80", "--door", "D"}, "options '--serve' and '--door' cannot be used together"},
        BadCase{"NoSessions", {"--max-sessions", "0"}, "option '--max-sessions' takes a number from 1 to 10000, not '0'"},
        BadCase{"InboxAndOutputDirectory",
                {"--inbox", "in", "--output-dir", "out"},
                "options '--inbox' and '--output-dir' name two places; give one"},
        BadCase{"GroupWithoutInbox", {"--inbox-group", "staff"}, "option '--inbox-group' needs '--inbox', '--door' or '--serve'"},
        BadCase{"LogWithoutInbox", {"--log", "x.log"}, "option '--log' needs '--inbox', '--door' or '--serve'"},
        BadCase{"ListAndShow", {"--list", "in", "--show", "20261213T061502Z-0001", "--inbox", "in"},
                "options '--list' and '--show' cannot be used together"},
        BadCase{"ListWithoutAnInbox", {"--list"},
                "option '--list' needs a directory: --list DIR, '--inbox DIR' or inbox in the configuration file"},
        BadCase{"ShowWithoutAnInbox", {"--show", "20261213T061502Z-0001"},
                "option '--show' needs the inbox: '--inbox DIR' or inbox in the configuration file"},
        BadCase{"ShowWithoutAReference", {"--inbox", "in", "--show"},
                "option '--show' needs a value: --show REFERENCE"},
        // A mistake is reported even beside --help.
        BadCase{"MistakeWinsOverHelp", {"--help", "--bogus", "x"}, "unknown option '--bogus'"}),
    [](const auto& info) { return std::string(info.param.name); });

// --list's directory may be left out, and is only the next argument where
// that is no option.
TEST(ProgramOptions, ListTakesADirectoryOrTheInbox) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string listDirectory;
    std::string inboxDirectory;
  };
  // After --list, a following option is not taken as its directory; listDirectory then stays empty
  // and the inbox is used.
  const Case cases[] = {
      {{"--list", "there"}, "there", ""},
      {{"--list=there"}, "there", ""},
      {{"--inbox", "in", "--list"}, "", "in"},
      {{"--list", "--inbox", "in"}, "", "in"},
      {{"--list", "there", "--inbox=in"}, "there", "in"},
  };
  for (const Case& c : cases) {
    const ParsedOptions parsed = ParseProgramOptions(c.arguments);
    // The argument count is printed only to tell the cases apart when one fails.
    EXPECT_EQ(parsed.error, "") << c.arguments.size();
    EXPECT_TRUE(parsed.options.listInbox);
    EXPECT_EQ(parsed.options.listDirectory, c.listDirectory);
    EXPECT_EQ(parsed.options.inboxDirectory, c.inboxDirectory);
  }
  // A reference that follows --show is stored as it is.
  const ParsedOptions show = ParseProgramOptions(std::vector<std::string_view>{"--inbox", "in", "--show", "R"});
  EXPECT_EQ(show.error, "");
  EXPECT_EQ(show.options.showReference, "R");
}

// The help is read in an 80-column terminal.
TEST(ProgramOptions, HelpAndUsageFitEightyColumns) {
  std::istringstream lines(HelpText());
  // Every line of the help may hold at most 79 characters.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  // The usage text goes through the same check line by line.
  std::istringstream usage(UsageText() + "\n");
  for (std::string line; std::getline(usage, line);) EXPECT_LE(line.size(), 79u) << line;
}

// The file writers' failure codes, whatever errno a file operation gives
// (or a write that takes nothing), each have a cause in the failure table,
// and --help lists exactly the codes with a cause, each with its message.
TEST(ProgramOptions, HelpListsEveryFailureOfTheFile) {
  std::set<int> writerCodes;
  // Maps error numbers 0 to 199 through FailureCodeFor; the set keeps each resulting code once.
  for (int error = 0; error < 200; ++error) writerCodes.insert(FailureCodeFor(error));
  // A writer that accepts no bytes adds the code for a write that makes no progress; the
  // descriptor -1 is never used by the lambda.
  writerCodes.insert(WriteWhole(-1, "x", [](int, const void*, size_t) -> ssize_t { return 0; }));
  const std::string help = HelpText();
  std::set<int> listed;
  for (const FailureEntry& entry : kFailureTable) {
    // The help must hold this exact line: two spaces, the code, two spaces, the message, then the
    // file cause.
    const std::string line =
        "\n  " + std::to_string(entry.code) + "  " + std::string(entry.message) + ": " + std::string(entry.fileCause) + "\n";
    // A table entry without a file cause must not appear in the help as a code line at all.
    if (entry.fileCause.empty()) {
      EXPECT_EQ(help.find("\n  " + std::to_string(entry.code) + "  "), std::string::npos) << entry.code;
    } else {
      EXPECT_NE(help.find(line), std::string::npos) << line;
      listed.insert(entry.code);
    }
  }
  // Set equality: every code the writers can produce has a listed cause, and no listed code is one
  // the writers never produce.
  EXPECT_EQ(writerCodes, listed);
}

}  // namespace
