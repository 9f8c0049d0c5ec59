/*
 * Checks the reading of the TOML configuration file into ProgramOptions. ReadProgramConfigText
 * parses text and uses the path it is given only to name the file in messages; it returns an empty
 * string on success and otherwise one line that names the file, the line and the key.
 * ReadProgramConfig first reads a file from disk and reports the system's reason when it cannot.
 * Options already filled from the file are then passed to ParseProgramOptions, so the command line
 * changes only what it names. The packaged file and the built-in GroupDetails defaults are also
 * pinned.
 */
#include "program_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Never opened; it appears only in the expected messages.
constexpr const char* kPath = "/etc/kvr-app/kvr-app.toml";

struct BadFile {
  const char* name;
  std::string text;
  // Compared with the returned string exactly, so wording changes break these cases.
  std::string message;  // the whole line after "kvr-app: "
};

// Lets gtest name a failing case by its name instead of printing the struct's bytes.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class BadConfigFiles : public ::testing::TestWithParam<BadFile> {};

// Each fault is told in one line naming the file, the line and the key.
TEST_P(BadConfigFiles, AreToldInOneLine) {
  ProgramOptions options;
  // An empty returned string would mean the text was accepted.
  EXPECT_EQ(ReadProgramConfigText(GetParam().text, kPath, options), GetParam().message);
}

// Covers unknown keys (including a table name used where a key is expected), values of the wrong
// type, strings that are empty or not one printable line, values outside a fixed set or range,
// list and command shapes, and keys under [samples], which are reported with a "samples." prefix.
// The first fault in line order is the one reported. Syntax errors and a key given twice come
// through in the TOML parser's own words after the path and line.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadConfigFiles,
    ::testing::Values(
        BadFile{"UnknownKey", "# the group\n\nsubmision = \"a@b.example\"\n",
                "/etc/kvr-app/kvr-app.toml:3: key 'submision' is not known"},
        // The first fault by line, not by the order of the keys' names.
        BadFile{"FirstFaultByLine", "zzz = 1\naaa = 2\n", "/etc/kvr-app/kvr-app.toml:1: key 'zzz' is not known"},
        BadFile{"TableIsNotAKey", "[web]\nserve = \"8080\"\n", "/etc/kvr-app/kvr-app.toml:1: key 'web' is not known"},
        BadFile{"NumberForAnAddress", "submission = 7\n",
                "/etc/kvr-app/kvr-app.toml:1: key 'submission' takes a string"},
        BadFile{"StringForANumber", "\nmax_sessions = \"12\"\n",
                "/etc/kvr-app/kvr-app.toml:2: key 'max_sessions' takes a whole number"},
        BadFile{"ArrayForAPath", "inbox = [\"a\", \"b\"]\n",
                "/etc/kvr-app/kvr-app.toml:1: key 'inbox' takes a string"},
        BadFile{"BooleanForAPort", "serve = true\n",
                "/etc/kvr-app/kvr-app.toml:1: key 'serve' takes a string or a whole number"},
        BadFile{"ControlCharacterInAnAddress", "first_contact = \"a@b.example\\u001b[2J\"\n",
                "/etc/kvr-app/kvr-app.toml:1: key 'first_contact' is not one line of printable text"},
        BadFile{"AddressOnTwoLines", "second_contact = \"\"\"\na@b.example\nc@d.example\"\"\"\n",
                "/etc/kvr-app/kvr-app.toml:1: key 'second_contact' is not one line of printable text"},
        BadFile{"EmptyAddress", "submission = \"\"\n",
                "/etc/kvr-app/kvr-app.toml:1: key 'submission' is not one line of printable text"},
        BadFile{"ValueTheOptionRefuses", "charset = \"latin1\"\n",
                "/etc/kvr-app/kvr-app.toml:1: key 'charset' takes utf-8 or cp437, not 'latin1'"},
        BadFile{"NumberOutOfRange", "max_sessions = 0\n",
                "/etc/kvr-app/kvr-app.toml:1: key 'max_sessions' takes a number from 1 to 10000, not '0'"},
        BadFile{"StringForAList", "trusted_proxies = \"127.0.0.1\"\n",
                "/etc/kvr-app/kvr-app.toml:1: key 'trusted_proxies' takes an array of strings"},
        BadFile{"NotAnAddressInAList", "trusted_proxies = [\"127.0.0.1\", \"proxy.example\"]\n",
                "/etc/kvr-app/kvr-app.toml:1: key 'trusted_proxies' takes an IPv4 or IPv6 address, not 'proxy.example'"},
        BadFile{"CommandAsOneString", "on_application = \"/usr/bin/notify --new\"\n",
                "/etc/kvr-app/kvr-app.toml:1: key 'on_application' takes an array of strings: the program, then its arguments"},
        BadFile{"EmptyCommand", "on_application = []\n",
                "/etc/kvr-app/kvr-app.toml:1: key 'on_application' takes an array of strings: the program, then its arguments"},
        BadFile{"CommandWithoutAProgram", "on_application = [\"\", \"x\"]\n",
                "/etc/kvr-app/kvr-app.toml:1: key 'on_application' takes an array of strings: the program, then its arguments"},
        BadFile{"NumberInACommand", "on_application = [\"/bin/notify\", 3]\n",
                "/etc/kvr-app/kvr-app.toml:1: key 'on_application' takes an array of strings: the program, then its arguments"},
        BadFile{"SamplesNotATable", "samples = 20\n", "/etc/kvr-app/kvr-app.toml:1: key 'samples' takes a table"},
        BadFile{"SamplesUnknownLimit", "[samples]\nmax_file_mb = 5\nmax_size = 3\n",
                "/etc/kvr-app/kvr-app.toml:3: key 'samples.max_size' is not known"},
        BadFile{"SamplesLimitOfNothing", "[samples]\nmax_files = 0\n",
                "/etc/kvr-app/kvr-app.toml:2: key 'samples.max_files' takes a whole number from 1 to 10000"},
        BadFile{"SamplesLimitAsText", "[samples]\nmax_total_mb = \"100\"\n",
                "/etc/kvr-app/kvr-app.toml:2: key 'samples.max_total_mb' takes a whole number from 1 to 65536"},
        // TOML's own faults, in the parser's words.
        BadFile{"SyntaxError", "submission = \"a@b.example\"\nserve 8080\n",
                "/etc/kvr-app/kvr-app.toml:2: Error while parsing key-value pair: expected '=', saw '8'"},
        BadFile{"KeyTwice", "log = \"a\"\nlog = \"b\"\n",
                "/etc/kvr-app/kvr-app.toml:2: Error while parsing key-value pair: cannot redefine existing string 'log'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigFile, ThatCannotBeReadIsToldWithTheSystemsReason) {
  ProgramOptions options;
  // The message is the path, "cannot be read" and the system's text for the error number.
  EXPECT_EQ(ReadProgramConfig("/proc/kvr-app-no-such-file.toml", options),
            "/proc/kvr-app-no-such-file.toml: cannot be read: No such file or directory");
  // A directory exists but cannot be read as a file, which gives another reason from the system.
  EXPECT_EQ(ReadProgramConfig("/proc", options), "/proc: cannot be read: Is a directory");
}

TEST(ConfigFile, SetsTheGroupsDetailsAndTheOptions) {
  ProgramOptions options;
  // Sets every key at once; the whole text must be accepted with an empty message.
  ASSERT_EQ(ReadProgramConfigText("submission = \"join@demo.example\"\n"
                                  "first_contact = \"boss@demo.example\"\n"
                                  "second_contact = \"crew@demo.example\"\n"
                                  "public_url = \"https://apply.demo.example/\"\n"
                                  "serve = 8080\nmax_sessions = 12\ninbox = \"in\"\ninbox_group = 1234\n"
                                  "log = \"s.log\"\ncharset = \"cp437\"\ncolors = 256\n"
                                  "max_sessions_per_address = 2\ntrusted_proxies = [\"127.0.0.1\", \"::1\"]\n"
                                  "user = \"kvr\"\n"
                                  "[samples]\nmax_file_mb = 5\nmax_total_mb = 40\nmax_files = 12\n",
                                  kPath, options),
            "");
  EXPECT_EQ(options.samplesMaxFileMb, 5);
  EXPECT_EQ(options.samplesMaxTotalMb, 40);
  EXPECT_EQ(options.samplesMaxFiles, 12);
  EXPECT_EQ(options.group.submissionAddress, "join@demo.example");
  EXPECT_EQ(options.group.firstContactAddress, "boss@demo.example");
  EXPECT_EQ(options.group.secondContactAddress, "crew@demo.example");
  EXPECT_EQ(options.group.publicUrl, "https://apply.demo.example/");
  // serve was given as the number 8080 and is kept as the string "8080"; inbox_group likewise
  // becomes "1234".
  EXPECT_EQ(options.serve, "8080");
  EXPECT_EQ(options.maxSessions, 12);
  EXPECT_EQ(options.inboxDirectory, "in");
  EXPECT_EQ(options.inboxGroup, "1234");
  EXPECT_EQ(options.logFile, "s.log");
  // The strings "cp437" and 256 map to the enumerators that the command line also produces.
  EXPECT_EQ(options.terminal.charset, OutputCharset::kCp437);
  EXPECT_EQ(options.terminal.colours, ColourChoice::k256);
  EXPECT_EQ(options.maxSessionsPerAddress, 2);
  EXPECT_EQ(options.trustedProxies, (std::vector<std::string>{"127.0.0.1", "::1"}));
  EXPECT_EQ(options.user, "kvr");
}

// An option on the command line wins over the file; what it does not name
// stays as the file set it.
TEST(ConfigFile, TheCommandLineWins) {
  ProgramOptions fromFile;
  // These values act as the base that the command line overrides.
  ASSERT_EQ(ReadProgramConfigText("serve = \"127.0.0.1:8080\"\nmax_sessions = 12\nlog = \"file.log\"\n"
                                  "submission = \"join@demo.example\"\n",
                                  kPath, fromFile),
            "");
  // Covers both spellings: the value as the next argument and the value after "=".
  const std::vector<std::string_view> arguments = {"--serve", "0.0.0.0:9000", "--log=other.log"};
  const ParsedOptions parsed = ParseProgramOptions(arguments, fromFile);
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.serve, "0.0.0.0:9000");
  EXPECT_EQ(parsed.options.logFile, "other.log");
  // max_sessions and submission are not named on the command line, so the file's values stay.
  EXPECT_EQ(parsed.options.maxSessions, 12);
  EXPECT_EQ(parsed.options.group.submissionAddress, "join@demo.example");
}

// The file the package installs is read without a fault, and without it
// the built-in addresses stand.
TEST(ConfigFile, ThePackagedFileIsGoodAndKeepsTheBuiltInAddresses) {
  ProgramOptions options;
  // The path is built from KVR_TEST_DATA_DIR, which comes from the build.
  ASSERT_EQ(ReadProgramConfig(KVR_TEST_DATA_DIR "/../../packaging/kvr-app.toml", options), "");
  EXPECT_EQ(options.serve, "127.0.0.1:8080");
  EXPECT_EQ(options.inboxDirectory, "/var/lib/kvr-app/inbox");
  EXPECT_EQ(options.logFile, "/var/log/kvr-app/sessions.log");
  const GroupDetails builtIn;
  EXPECT_EQ(options.group.submissionAddress, builtIn.submissionAddress);
  EXPECT_EQ(options.group.firstContactAddress, builtIn.firstContactAddress);
  EXPECT_EQ(options.group.secondContactAddress, builtIn.secondContactAddress);
  // Pins the built-in submission address, so the checks above compare against a known value rather
  // than two empty strings.
  EXPECT_EQ(builtIn.submissionAddress, "apply@kolvar.example");
  EXPECT_TRUE(options.onApplication.empty());  // shown commented out
}

TEST(ConfigFile, OnApplicationIsTheProgramAndItsArgumentsAsWritten) {
  ProgramOptions options;
  // The path here appears only in messages; the text is all that is parsed.
  ASSERT_EQ(ReadProgramConfigText("on_application = [\"/usr/local/bin/kvr-notify\", \"staff@kolvar.example\", \"\", \"a b;c\"]\n",
                                  "kvr.toml", options),
            "");
  // Each array element is one argument as written: the empty string and "a b;c" are neither
  // dropped nor split.
  EXPECT_EQ(options.onApplication,
            (std::vector<std::string>{"/usr/local/bin/kvr-notify", "staff@kolvar.example", "", "a b;c"}));
}

}  // namespace
