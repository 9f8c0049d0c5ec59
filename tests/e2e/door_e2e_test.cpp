// The program as a BBS door: started by socat as a board starts a door on a
// telnet node, with a DOOR32.SYS drop file, and called by a telnet caller
// (the test's own, or the Debian telnet client in a pseudo-terminal) whose
// screen shows code page 437; and as a standard-I/O door. Drop files and
// descriptors that cannot be used are refused before the caller sees
// anything.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>

#include "e2e/board_application.h"
#include "e2e/drop_file.h"
#include "e2e/plain_ansi.h"
#include "e2e/plain_run.h"
#include "e2e/pty_session.h"
#include "e2e/socat_door.h"
#include "support/telnet_peer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLongWaitMs = 20000;

std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

std::string B(std::initializer_list<int> bytes) {
  std::string text;
  for (const int byte : bytes) text += static_cast<char>(byte);
  return text;
}

// A door on a telnet node: the caller's socket on descriptor 3, the drop
// file in a directory of its own, the program working in another.
struct TelnetNode {
  ScratchDirectory dropDirectory;
  ScratchDirectory workDirectory;
  std::unique_ptr<SocatDoor> door;

  explicit TelnetNode(DropFileLines lines = {}, const std::string& program = {}) {
    const fs::path dropFile = WriteDropFile(dropDirectory.path, lines);
    SocatDoorOptions options;
    options.program = program;
    options.arguments = {"--door", dropFile.string()};
    options.descriptor = lines.commType == 2 && lines.handle >= 3 ? lines.handle : -1;
    options.workingDirectory = workDirectory.path.string();
    door = std::make_unique<SocatDoor>(options);
  }
};

// What a hangup leaves: the program died of SIGHUP.
void ExpectHungUp(SocatDoor& door) {
  const auto end = door.WaitExit(kLongWaitMs);
  ASSERT_TRUE(end.has_value()) << "the door did not end";
  EXPECT_FALSE(end->exited) << "exit status " << end->status;
  EXPECT_EQ(end->status, SIGHUP);
}

TEST(TelnetDoor, ACallerCompletesABoardApplicationThenDropsCarrierOnTheClosingScreen) {
  TelnetNode node;
  TelnetPeer peer;
  ASSERT_TRUE(peer.Connect(node.door->Port())) << node.door->ErrorOutput();
  ASSERT_TRUE(peer.WaitForText("board application", kLongWaitMs)) << peer.Screen() << node.door->ErrorOutput();
  const PeerAgreement& agreed = peer.Agreement();
  EXPECT_TRUE(agreed.serverBinary && agreed.serverEcho && agreed.serverSga && agreed.clientBinary && agreed.clientSga);
  // Code page 437 on the wire: the main picture's blocks are single bytes.
  EXPECT_NE(peer.Data().find('\xdb'), std::string::npos);
  EXPECT_EQ(peer.Data().find("\xe2\x96"), std::string::npos);
  EXPECT_NE(peer.Screen().find("█"), std::string::npos) << peer.Screen();
  EXPECT_EQ(peer.Data().find("\x1b[?2004h"), std::string::npos) << "no bracketed paste in a door";

  // The handle has a letter of code page 437, typed as its byte.
  ASSERT_TRUE(TypeBoardApplication(peer, "Zed N\x84si", "TB", kLongWaitMs)) << peer.Screen();
  ASSERT_TRUE(peer.WaitForText("Press enter...", kLongWaitMs)) << peer.Screen();
  EXPECT_EQ(peer.Row(8), Padded(" Finished! Thanks for filling in this this form!"));
  std::string offending;
  EXPECT_TRUE(OnlyPlainAnsiColours(peer.Data(), offending)) << offending;

  // The file was written before the closing screens: a lost carrier now
  // leaves it complete, and nothing beside it.
  peer.Reset();
  ExpectHungUp(*node.door);
  EXPECT_EQ(FileNames(node.workDirectory.path), std::vector<std::string>{"tb-kvr.app"});
  const std::string text = ReadFile(node.workDirectory.path / "tb-kvr.app");
  EXPECT_NE(text.find("\r\n      Your handle: Zed N\x84si\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  size_t lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 128u);
}

// A caller whose terminal answers the palette query gets the palette path,
// in code page 437 and plain ANSI, and their palette back at the end.
TEST(TelnetDoor, ACallerWhoseTerminalAnswersThePaletteQueryGetsTheirPaletteBack) {
  TelnetNode node;
  TelnetPeerOptions options;
  options.answersPaletteQueries = true;
  TelnetPeer peer(options);
  ASSERT_TRUE(peer.Connect(node.door->Port())) << node.door->ErrorOutput();
  ASSERT_TRUE(peer.WaitForText("board application", kLongWaitMs)) << peer.Screen() << node.door->ErrorOutput();
  peer.Settle();
  EXPECT_GT(peer.Terminal().paletteEntriesChanged, 0);
  EXPECT_EQ(peer.Terminal().paletteResets, 0);
  std::string offending;
  EXPECT_TRUE(OnlyPlainAnsiColours(peer.Data(), offending)) << offending;

  peer.Send(ptykeys::kEsc);
  ASSERT_TRUE(peer.WaitForText("KOLVAR PRODUCTIONS", kLongWaitMs)) << peer.Screen();
  const auto end = node.door->WaitExit(kLongWaitMs);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 0);
  peer.WaitFor([&] { return peer.Closed(); });
  EXPECT_EQ(peer.Terminal().paletteResets, 1);
}

// The stream at the first field holds commands of every kind between the
// keys, sent a byte at a time: none of them is typed, the typed 0xFF is
// ignored by the form, and the options asked for are refused.
TEST(TelnetDoor, CommandsCutAtEveryByteNeverBecomeKeys) {
  TelnetNode node;
  TelnetPeer peer;
  ASSERT_TRUE(peer.Connect(node.door->Port())) << node.door->ErrorOutput();
  ASSERT_TRUE(peer.WaitForText("board application", kLongWaitMs)) << peer.Screen() << node.door->ErrorOutput();
  peer.Settle();
  peer.Send(ptykeys::kDown);
  peer.Send(ptykeys::kEnter);
  ASSERT_TRUE(peer.WaitForText("SysOp General Info", kLongWaitMs)) << peer.Screen();
  peer.Settle();

  const std::string stream = "A" + B({255, 241}) + "B" + B({255, 250, 24, 0}) + "xterm" + B({255, 240}) + "C" +
                             B({255, 253, 99, 255, 251, 31, 255, 255}) + "D" +
                             B({255, 250, 31, 0, 80, 0, 25, 255, 240});
  for (const char byte : stream) {
    peer.SendRaw(std::string_view(&byte, 1));
    usleep(3000);
  }
  ASSERT_TRUE(peer.WaitFor([&] { return peer.Row(10).find("[ABCD.") != std::string::npos; })) << peer.Screen();
  EXPECT_NE(peer.Wire().find(B({255, 252, 99})), std::string::npos) << "DO 99 is refused";
  EXPECT_NE(peer.Wire().find(B({255, 254, 31})), std::string::npos) << "WILL 31 is refused";

  // Enter as CR NUL and as CR LF: one field on each time.
  peer.SendRaw(std::string("\r\0", 2));
  ASSERT_TRUE(peer.WaitFor([&] { return peer.CursorRow() == 11; })) << peer.Screen();
  peer.SendRaw("tb\r\n");
  ASSERT_TRUE(peer.WaitFor([&] { return peer.CursorRow() == 12; })) << peer.Screen();
  peer.Settle();
  EXPECT_EQ(peer.Row(11).substr(18, 4), "[tb]");
  EXPECT_EQ(peer.CursorColumn(), 20) << "the LF typed nothing";
}

// The Debian telnet client in a terminal, the socket on standard input and
// output: the caller sees the menu and types; then the client is killed,
// and the lost carrier ends the program with no file and no temporary file.
TEST(TelnetDoor, TheTelnetClientTypesAndALostCarrierLeavesNoFile) {
  TelnetNode node({.commType = 2, .handle = 0});
  ASSERT_NE(node.door->Port(), 0);
  PtyOptions options;
  options.program = "/usr/bin/telnet";
  options.arguments = {"127.0.0.1", std::to_string(node.door->Port())};
  options.cp437Output = true;
  PtySession client(options);
  ASSERT_TRUE(client.WaitForText("board application", kLongWaitMs)) << client.Screen() << node.door->ErrorOutput();
  client.Settle();
  EXPECT_EQ(client.Text(17, 26, 53), "     artist application     ");
  client.Send(ptykeys::kDown);
  client.Send(ptykeys::kEnter);
  ASSERT_TRUE(client.WaitForText("SysOp General Info", kLongWaitMs)) << client.Screen();
  client.Settle();
  client.Send("Tal\xff");
  ASSERT_TRUE(client.WaitFor([&] { return client.Text(10, 19, 24) == "[Tal.."; })) << client.Screen();

  client.Signal(SIGKILL);
  ExpectHungUp(*node.door);
  EXPECT_EQ(FileNames(node.workDirectory.path), std::vector<std::string>{});
}

TEST(TelnetDoor, ACallerWithoutAnsiIsToldSoAndTheProgramEnds) {
  TelnetNode node({.emulation = 0});
  TelnetPeer peer;
  ASSERT_TRUE(peer.Connect(node.door->Port())) << node.door->ErrorOutput();
  ASSERT_TRUE(peer.WaitForText("KVR-APP needs an ANSI terminal: turn ANSI on and call again.")) << peer.Screen();
  const auto end = node.door->WaitExit(kLongWaitMs);
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 0);
  EXPECT_EQ(peer.Data(), "KVR-APP needs an ANSI terminal: turn ANSI on and call again.\r\n");
}

// One minute left: the caller is in the middle of the form when it runs
// out; the end is said on row 25 and nothing is written.
TEST(TelnetDoor, TheBoardsMinutesRunOut) {
  TelnetNode node({.minutesLeft = 1});
  TelnetPeer peer;
  ASSERT_TRUE(peer.Connect(node.door->Port())) << node.door->ErrorOutput();
  ASSERT_TRUE(peer.WaitForText("board application", kLongWaitMs)) << peer.Screen();
  peer.Settle();
  peer.Send(ptykeys::kDown);
  peer.Send(ptykeys::kEnter);
  ASSERT_TRUE(peer.WaitForText("SysOp General Info", kLongWaitMs)) << peer.Screen();
  peer.Send("Tal\rTB");
  ASSERT_TRUE(peer.WaitForText("Your time on the board is up. Goodbye!", 90000)) << peer.Screen();
  EXPECT_EQ(peer.Row(25).substr(0, 38), "Your time on the board is up. Goodbye!");
  ExpectHungUp(*node.door);
  EXPECT_EQ(FileNames(node.workDirectory.path), std::vector<std::string>{});
}

// The test build of the program lets a caller be idle for two seconds.
TEST(TelnetDoor, AnIdleCallerIsLetGo) {
  TelnetNode node({}, KVR_SHORT_IDLE_APP);
  TelnetPeer peer;
  ASSERT_TRUE(peer.Connect(node.door->Port())) << node.door->ErrorOutput();
  ASSERT_TRUE(peer.WaitForText("No key for too long. Goodbye!", kLongWaitMs)) << peer.Screen();
  ExpectHungUp(*node.door);
  EXPECT_EQ(FileNames(node.workDirectory.path), std::vector<std::string>{});
}

// Comm type 0 on a socket that is standard input and output: the board
// speaks telnet itself, so the door sends its bytes as they are.
TEST(StandardIoDoor, OnASocketSendsNoTelnet) {
  TelnetNode node({.commType = 0, .handle = 0});
  TelnetPeer peer;
  ASSERT_TRUE(peer.Connect(node.door->Port())) << node.door->ErrorOutput();
  ASSERT_TRUE(peer.WaitForText("board application", kLongWaitMs)) << peer.Screen() << node.door->ErrorOutput();
  peer.Settle();
  EXPECT_EQ(peer.Wire().find('\xff'), std::string::npos);
  EXPECT_FALSE(peer.Agreement().serverEcho);
  peer.Send(ptykeys::kEsc);
  EXPECT_TRUE(peer.WaitForText("KOLVAR PRODUCTIONS", kLongWaitMs)) << peer.Screen();
  const auto end = node.door->WaitExit(kLongWaitMs);
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 0);
}

// Comm type 0, and comm type 1 naming the terminal's descriptor, in a
// pseudo-terminal: raw mode (Esc arrives without Enter), the size asked by
// the cursor's place, code page 437, and the modes given back.
class TerminalDoor : public ::testing::TestWithParam<int> {};

TEST_P(TerminalDoor, RunsInRawModeAndGivesTheTerminalBack) {
  ScratchDirectory dropDirectory;
  const fs::path dropFile = WriteDropFile(dropDirectory.path, {.commType = GetParam(), .handle = 0});
  PtyOptions options;
  options.arguments = {"--door", dropFile.string()};
  options.cp437Output = true;
  options.workingDirectory = dropDirectory.path.string();
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText("board application", kLongWaitMs)) << session.Screen();
  session.Settle();
  EXPECT_NE(session.Output().find("\x1b[999;999H\x1b[6n"), std::string::npos);
  EXPECT_NE(session.Output().find('\xdb'), std::string::npos);
  EXPECT_EQ(session.Output().find("\x1b[?2004h"), std::string::npos);
  session.Send(ptykeys::kEsc);
  const auto end = session.WaitExit(kLongWaitMs);
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 0);
  EXPECT_EQ(session.ModesNow().c_lflag, session.ModesAtStart().c_lflag);
  EXPECT_EQ(FileNames(dropDirectory.path), std::vector<std::string>{"DOOR32.SYS"});
}

INSTANTIATE_TEST_SUITE_P(CommTypes, TerminalDoor, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Local" : "Serial"; });

// Drop files and command lines that end the program before it writes
// anything to the caller, each run without a terminal.
struct DoorCommandCase {
  const char* name;
  const char* dropText;  // nullptr: no drop file at all
  std::vector<std::string> arguments;  // after --door FILE
  std::vector<std::string> environment;
  int status;
  std::string output;  // standard output, exactly
  std::string errors;  // a pattern for standard error; FILE stands for the drop file's path
};

void PrintTo(const DoorCommandCase& c, std::ostream* os) { *os << c.name; }

class DoorCommandLine : public ::testing::TestWithParam<DoorCommandCase> {};

TEST_P(DoorCommandLine, EndsBeforeTheCallerSeesAnything) {
  const DoorCommandCase& c = GetParam();
  ScratchDirectory dir;
  const fs::path dropFile = dir.path / "DOOR32.SYS";
  if (c.dropText != nullptr) std::ofstream(dropFile, std::ios::binary) << c.dropText;
  std::vector<std::string> arguments{"--door", dropFile.string()};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  const PlainRun run = RunPlain(arguments, false, c.environment);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.output, c.output);
  const std::string errors = std::regex_replace(c.errors, std::regex("FILE"), dropFile.string());
  EXPECT_TRUE(std::regex_match(run.errors, std::regex(errors))) << run.errors;
}

const std::string kAnsiNeeded = "KVR-APP needs an ANSI terminal: turn ANSI on and call again.\r\n";

INSTANTIATE_TEST_SUITE_P(
    DropFiles, DoorCommandLine,
    ::testing::Values(
        DoorCommandCase{"Missing", nullptr, {}, {}, 2, "",
                        "kvr-app: FILE: cannot open the drop file: No such file or directory\n"},
        DoorCommandCase{"Short", "2\r\n3\r\n38400\r\nBoard\r\n7\r\n", {}, {}, 2, "",
                        "kvr-app: FILE line 6 \\(real name\\): missing; the file ends after 5 lines\n"},
        DoorCommandCase{"NonNumericHandle", "2\r\nthree\r\n38400\r\nB\r\n7\r\nR\r\nH\r\n30\r\n60\r\n1\r\n1\r\n", {},
                        {}, 2, "", "kvr-app: FILE line 2 \\(comm handle\\): \"three\" is not a number\n"},
        DoorCommandCase{"HandleNotASocket", "2\r\n0\r\n38400\r\nB\r\n7\r\nR\r\nH\r\n30\r\n60\r\n1\r\n1\r\n", {}, {},
                        2, "",
                        "kvr-app: FILE line 2 \\(comm handle\\): descriptor 0 is not a socket; telnet needs the "
                        "caller's socket\n"},
        DoorCommandCase{"HandleNotOpen", "2\r\n57\r\n38400\r\nB\r\n7\r\nR\r\nH\r\n30\r\n60\r\n1\r\n1\r\n", {}, {},
                        2, "",
                        "kvr-app: FILE line 2 \\(comm handle\\): descriptor 57 is not open; telnet needs the "
                        "caller's socket\n"},
        DoorCommandCase{"SerialLineReadOnly", "1\r\n0\r\n38400\r\nB\r\n7\r\nR\r\nH\r\n30\r\n60\r\n1\r\n1\r\n", {},
                        {}, 2, "",
                        "kvr-app: FILE line 2 \\(comm handle\\): descriptor 0 is not open for reading and "
                        "writing; serial needs the caller's line\n"},
        DoorCommandCase{"BadCharsetBeforeTheDropFile", nullptr, {"--charset", "latin1"}, {}, 2, "",
                        "kvr-app: option '--charset' takes utf-8 or cp437, not 'latin1'\nUsage: [^\n]*\n( {15}[^\n]*\n)*[^\n]*\n"},
        DoorCommandCase{"BadColors", nullptr, {"--colors=8"}, {}, 2, "",
                        "kvr-app: option '--colors' takes 16, 256 or 24bit, not '8'\nUsage: [^\n]*\n( {15}[^\n]*\n)*[^\n]*\n"},
        DoorCommandCase{"AsciiCallerOnStandardOutput",
                        "0\r\n0\r\n38400\r\nB\r\n7\r\nR\r\nH\r\n30\r\n60\r\n0\r\n1\r\n", {}, {}, 0, kAnsiNeeded, ""},
        // The sysop's locale is no matter of the caller's terminal.
        DoorCommandCase{"EightBitLocaleIsNotRead",
                        "0\r\n0\r\n38400\r\nB\r\n7\r\nR\r\nH\r\n30\r\n60\r\n0\r\n1\r\n", {},
                        {"LANG=en_US.ISO-8859-1", "LC_ALL", "LC_CTYPE"}, 0, kAnsiNeeded, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
