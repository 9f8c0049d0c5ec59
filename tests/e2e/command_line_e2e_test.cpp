// The built program's command line: what it prints, on which stream, with
// which exit status, all before a terminal is needed; and a whole run that
// writes its file into the directory --output-dir names.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "e2e/board_application.h"
#include "e2e/plain_run.h"

namespace {

// One argument list run without a terminal, and what it must give back: the exact exit status, a
// whole-match pattern for the first line of standard output, and a whole-match pattern for all of
// standard error.
struct CommandCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  std::string firstOutputLine;  // a pattern; empty: nothing on standard output
  std::string errors;           // a pattern for all of standard error
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public ::testing::TestWithParam<CommandCase> {};

// Standard input is not a terminal, so a run that reached the terminal
// would say so instead.
TEST_P(CommandLine, AnswersWithoutATerminal) {
  const CommandCase& c = GetParam();
  const PlainRun run = RunPlain(c.arguments);
  EXPECT_EQ(run.status, c.status);
  if (c.firstOutputLine.empty()) {
    EXPECT_EQ(run.output, "");
  } else {
    // The cut keeps the first newline, so each firstOutputLine pattern ends in "\n". Output with
    // no newline makes find return npos, and npos + 1 wraps to 0, so an empty string is matched
    // and fails.
    EXPECT_TRUE(std::regex_match(run.output.substr(0, run.output.find('\n') + 1), std::regex(c.firstOutputLine)))
        << run.output;
  }
  // regex_match has to cover all of standard error, so the empty pattern "" demands that nothing
  // at all was written there.
  EXPECT_TRUE(std::regex_match(run.errors, std::regex(c.errors))) << run.errors;
}

// The brackets are escaped because they are regex metacharacters, and the rest of the line may be
// any text.
const std::string kUsageFirstLine = "Usage: kvr-app \\[--output-dir DIR\\][^\n]*\n";
// Usage is checked by its shape: the first line, then any number of lines indented 14 spaces, then
// a last line indented 7 spaces that names --help and --version.
const std::string kUsage = kUsageFirstLine + "(?: {14}[^\n]*\n)*" + " {7}kvr-app --help \\| --version\n";

// The name generator turns each case's name into the test's suffix, for example
// AnswersWithoutATerminal/UnknownOption. Usage errors give their message and then the usage, while
// directory errors give one line and no usage.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    ::testing::Values(
        CommandCase{"Help", {"--help"}, 0, kUsageFirstLine, ""},
        CommandCase{"Version",
                    {"--version"}, 0,
                    "kvr-app " KVR_PROJECT_VERSION "( \\(git [0-9a-f]{12}(-modified)?\\))?\n", ""},
        CommandCase{"UnknownOption", {"--colour"}, 2, "", "kvr-app: unknown option '--colour'\n" + kUsage},
        CommandCase{"MissingValue",
                    {"--output-dir"}, 2, "",
                    "kvr-app: option '--output-dir' needs a value: --output-dir DIR\n" + kUsage},
        CommandCase{"StrayArgument", {"--help", "board"}, 2, "", "kvr-app: unexpected argument 'board'\n" + kUsage},
        CommandCase{"MissingDirectory",
                    {"--output-dir", "/proc/kvr-app-no-such-directory"}, 2, "",
                    "kvr-app: output directory '/proc/kvr-app-no-such-directory': No such file or directory\n"},
        CommandCase{"NotADirectory",
                    {"--output-dir=/dev/null"}, 2, "",
                    "kvr-app: output directory '/dev/null': Not a directory\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each part only has to appear somewhere in the help. The "  2   ", "  61  Disk full" and "  75
// ..." parts are the help's table of failure statuses.
TEST(CommandLine, HelpNamesTheKeysTheFileAndTheFailureStatuses) {
  const std::string help = RunPlain({"--help"}).output;
  for (const char* part : {"--output-dir DIR", "--version", "PgDn, PgUp", "Esc",
                           "<abbrev>-kvr.app", "  2   ", "  61  Disk full", "  75  Path/File access error"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
}

// The program starts in the scratch directory, so the relative "out" resolves to the "out"
// directory made there.
TEST(CommandLine, OutputDirectoryTakesTheApplicationFile) {
  ScratchDirectory start;
  ASSERT_FALSE(start.path.empty());
  std::filesystem::create_directory(start.path / "out");
  PtyOptions options;
  options.workingDirectory = start.path.string();
  options.arguments = {"--output-dir=out"};  // relative to where the program starts
  PtySession session(options);
  ASSERT_TRUE(TypeBoardApplication(session, "Tal", "OD")) << session.Screen();
  ASSERT_TRUE(session.WaitForText("Press enter...", 20000)) << session.Screen();
  session.Send(ptykeys::kEnter);
  ASSERT_TRUE(session.WaitForText("->  apply@kolvar.example  <-", 20000)) << session.Screen();
  // Row 20, columns 1 to 14, holds exactly the 14 characters of the prompt. Waiting for the prompt
  // means the second Enter is not sent before the address page is ready for it.
  ASSERT_TRUE(session.WaitFor([&] { return session.Text(20, 1, 14) == "Press enter..."; }, 20000))
      << session.Screen();
  session.Send(ptykeys::kEnter);
  const auto end = session.WaitExit(20000);
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 0);

  // The start directory still holds only "out", so nothing was written where the program started.
  EXPECT_EQ(FileNames(start.path), std::vector<std::string>{"out"});
  EXPECT_EQ(FileNames(start.path / "out"), std::vector<std::string>{"od-kvr.app"});
  EXPECT_NE(ReadFile(start.path / "out" / "od-kvr.app").find("\r\n  2-letter abbrev: OD\r\n"), std::string::npos);
}

// A configuration file that cannot be used ends the program at once: one
// line naming the file, the line and the key, status 2, no usage.
TEST(CommandLine, ABadConfigurationFileEndsWithOneLine) {
  ScratchDirectory start;
  ASSERT_FALSE(start.path.empty());
  const std::string path = (start.path / "kvr-app.toml").string();
  std::ofstream(path) << "# the group\nsubmission = \"apply@demo.example\"\nsubmision = \"x\"\n";
  const std::string missing = (start.path / "missing.toml").string();
  // The second case gives a valid --output-dir with the unreadable file, and the file's error
  // still ends the run alone.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--config", path}, path + ":3: key 'submision' is not known"},
      {{"--config=" + missing, "--output-dir", "/tmp"}, missing + ": cannot be read: No such file or directory"},
  };
  for (const auto& [arguments, line] : cases) {
    const PlainRun run = RunPlain(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    // Standard error holds exactly one line, with the program's name as its prefix.
    EXPECT_EQ(run.errors, "kvr-app: " + line + "\n");
  }
}

// The file's addresses reach the closing screens and the application file;
// --output-dir on the command line wins over the file's output_dir.
TEST(CommandLine, TheConfigurationFileGivesTheAddressesAndTheCommandLineWins) {
  ScratchDirectory start;
  ASSERT_FALSE(start.path.empty());
  std::filesystem::create_directory(start.path / "out");
  // The output_dir set here names a directory that MissingDirectory shows is refused with status
  // 2. The run can only succeed because --output-dir=out takes its place.
  std::ofstream(start.path / "kvr-app.toml") << "submission = \"join@demo.example\"\n"
                                                "first_contact = \"boss@demo.example\"\n"
                                                "output_dir = \"/proc/kvr-app-no-such-directory\"\n";
  PtyOptions options;
  options.workingDirectory = start.path.string();
  options.arguments = {"--config", "kvr-app.toml", "--output-dir=out"};
  PtySession session(options);
  ASSERT_TRUE(TypeBoardApplication(session, "Tal", "OD")) << session.Screen();
  ASSERT_TRUE(session.WaitForText("Press enter...", 20000)) << session.Screen();
  session.Send(ptykeys::kEnter);
  ASSERT_TRUE(session.WaitForText("->  join@demo.example  <-", 20000)) << session.Screen();
  ASSERT_TRUE(session.WaitFor([&] { return session.Text(20, 1, 14) == "Press enter..."; }, 20000))
      << session.Screen();
  session.Send(ptykeys::kEnter);
  ASSERT_TRUE(session.WaitForText("to send it to join@demo.example.", 20000)) << session.Screen();
  const auto end = session.WaitExit(20000);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 0);
  const std::string text = ReadFile(start.path / "out" / "od-kvr.app");
  EXPECT_NE(text.find("\r\n        join@demo.example (preferred)\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\n        boss@demo.example or to\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\n        staff@kolvar.example\r\n"), std::string::npos) << text;
}

}  // namespace
