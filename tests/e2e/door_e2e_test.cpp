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
#include <vector>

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

const std::string kTimeWarning = "Two minutes or less left on the board. An unfinished application is not saved.";
const std::string kIdleWarning = "No key for a while: press a key within a minute, or the call ends.";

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

  // The file was written before the closing screens, into a folder of its
  // own: a lost carrier now leaves it complete, and nothing beside it.
  peer.Reset();
  ExpectHungUp(*node.door);
  const std::vector<std::string> folders = FileNames(node.workDirectory.path);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_TRUE(std::regex_match(folders[0], std::regex(R"(\d{8}T\d{6}Z-0001)"))) << folders[0];
  const fs::path folder = node.workDirectory.path / folders[0];
  EXPECT_EQ(FileNames(folder), std::vector<std::string>{"tb-kvr.app"});
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(folder / "tb-kvr.app").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // The session's line names the board user from the drop file and the
  // folder, and holds no answer from the form.
  const std::string log = node.door->ErrorOutput();
  EXPECT_TRUE(std::regex_search(log, std::regex("\\S+Z kvr-app\\[\\d+\\] node=\"1\" handle=\"Tess\" "
                                                "end=carrier-lost file=\"" + folders[0] + "/tb-kvr.app\" ref=" +
                                                folders[0] + "\n")))
      << log;
  EXPECT_EQ(log.find("Zed"), std::string::npos) << log;
  const std::string text = ReadFile(folder / "tb-kvr.app");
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
  std::vector<int32_t> callersPalette;
  for (int entry = 0; entry < 16; ++entry) callersPalette.push_back(peer.Terminal().PaletteEntry(entry));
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
  for (int entry = 0; entry < 16; ++entry) EXPECT_EQ(peer.Terminal().PaletteEntry(entry), callersPalette[entry]);
  EXPECT_EQ(peer.Terminal().paletteResets, 0) << "every entry answered: each is set back, none reset";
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
                             B({255, 253, 99, 255, 251, 35, 255, 255}) + "D" +
                             B({255, 250, 31, 0, 80, 0, 25, 255, 240});
  for (const char byte : stream) {
    peer.SendRaw(std::string_view(&byte, 1));
    usleep(3000);
  }
  ASSERT_TRUE(peer.WaitFor([&] { return peer.Row(10).find("[ABCD.") != std::string::npos; })) << peer.Screen();
  EXPECT_NE(peer.Wire().find(B({255, 252, 99})), std::string::npos) << "DO 99 is refused";
  EXPECT_NE(peer.Wire().find(B({255, 254, 35})), std::string::npos) << "WILL 35 is refused";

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
// out; the end is said on row 25 and nothing is written. The test build of
// the program has minutes of ten seconds.
TEST(TelnetDoor, TheBoardsMinutesRunOut) {
  TelnetNode node({.minutesLeft = 1}, KVR_SHORT_MINUTE_APP);
  TelnetPeer peer;
  ASSERT_TRUE(peer.Connect(node.door->Port())) << node.door->ErrorOutput();
  ASSERT_TRUE(peer.WaitForText("board application", kLongWaitMs)) << peer.Screen();
  peer.Settle();
  peer.Send(ptykeys::kDown);
  peer.Send(ptykeys::kEnter);
  ASSERT_TRUE(peer.WaitForText("SysOp General Info", kLongWaitMs)) << peer.Screen();
  peer.Send("Tal\rTB");
  // Less than two minutes from the start: the warning is there at once,
  // on row 25 only.
  ASSERT_TRUE(peer.WaitForText(kTimeWarning)) << peer.Screen();
  EXPECT_EQ(peer.Row(25), Padded(kTimeWarning));
  EXPECT_TRUE(peer.WaitFor([&] { return peer.Row(11).find("[TB]") != std::string::npos; })) << peer.Screen();
  EXPECT_EQ(peer.Row(25), Padded(kTimeWarning));
  const std::string endLine = "Your time on the board is up. The unfinished application was not saved.";
  ASSERT_TRUE(peer.WaitForText(endLine, kLongWaitMs)) << peer.Screen();
  EXPECT_EQ(peer.Row(25), Padded(endLine));
  ExpectHungUp(*node.door);
  EXPECT_EQ(FileNames(node.workDirectory.path), std::vector<std::string>{});
  EXPECT_EQ(peer.Data().find('\x18'), std::string::npos) << "no CAN for a code page 437 caller";
  EXPECT_NE(node.door->ErrorOutput().find("\" end=time-up file=-\n"), std::string::npos) << node.door->ErrorOutput();
}

// The test build of the program lets a caller be idle for four seconds and
// warns two seconds before. A key clears the warning and the screen under
// it is as it was; left alone again, the caller is let go.
TEST(TelnetDoor, AnIdleCallerIsWarnedThenLetGo) {
  TelnetNode node({}, KVR_SHORT_IDLE_APP);
  TelnetPeer peer;
  ASSERT_TRUE(peer.Connect(node.door->Port())) << node.door->ErrorOutput();
  ASSERT_TRUE(peer.WaitForText("board application", kLongWaitMs)) << peer.Screen();
  peer.Settle();
  const std::string row24 = peer.Row(24), row25 = peer.Row(25);
  ASSERT_TRUE(peer.WaitForText(kIdleWarning, kLongWaitMs)) << peer.Screen();
  EXPECT_EQ(peer.Row(25), Padded(kIdleWarning));
  EXPECT_EQ(peer.Row(24), row24);
  peer.Send("x");  // no key of the menu's
  ASSERT_TRUE(peer.WaitFor([&] { return peer.Row(25) == row25; })) << peer.Screen();

  const std::string endLine = "No key for too long. The unfinished application was not saved.";
  ASSERT_TRUE(peer.WaitForText(endLine, kLongWaitMs)) << peer.Screen();
  EXPECT_EQ(peer.Row(25), Padded(endLine));
  ExpectHungUp(*node.door);
  EXPECT_EQ(FileNames(node.workDirectory.path), std::vector<std::string>{});
  EXPECT_NE(node.door->ErrorOutput().find("\" end=idle file=-\n"), std::string::npos) << node.door->ErrorOutput();
}

// A caller at 80 x 23 sees the size notice, which says how to leave, and
// Esc takes them back to the board.
TEST(TelnetDoor, ACallerTooSmallLeavesWithEsc) {
  TelnetNode node;
  TelnetPeerOptions options;
  options.rows = 23;
  options.naws = true;
  TelnetPeer peer(options);
  ASSERT_TRUE(peer.Connect(node.door->Port())) << node.door->ErrorOutput();
  ASSERT_TRUE(peer.WaitForText("this one is 80 x 23.", kLongWaitMs) && peer.WaitForText("Esc goes back to the board.")) << peer.Screen();
  EXPECT_TRUE(peer.Agreement().clientNaws);
  peer.Send(ptykeys::kEsc);
  const auto end = node.door->WaitExit(kLongWaitMs);
  ASSERT_TRUE(end.has_value()) << peer.Screen();
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 0);
  EXPECT_EQ(peer.Data().find('\x18'), std::string::npos) << "no CAN for a code page 437 caller";
  EXPECT_NE(node.door->ErrorOutput().find("\" end=aborted file=-\n"), std::string::npos) << node.door->ErrorOutput();
}

// The caller's window grows to 80 x 25: NAWS tells the door, and the
// screen comes back whole, keys typed meanwhile acting then.
TEST(TelnetDoor, AWindowSizeReportBringsTheScreenBack) {
  TelnetNode node;
  TelnetPeerOptions options;
  options.rows = 23;
  options.naws = true;
  TelnetPeer peer(options);
  ASSERT_TRUE(peer.Connect(node.door->Port())) << node.door->ErrorOutput();
  ASSERT_TRUE(peer.WaitForText("this one is 80 x 23.", kLongWaitMs)) << peer.Screen();
  peer.Settle();
  peer.Resize(25, 80);
  ASSERT_TRUE(peer.WaitForText("board application", kLongWaitMs)) << peer.Screen();
  peer.Settle();
  EXPECT_EQ(peer.Screen().find("Esc goes back"), std::string::npos) << peer.Screen();
  peer.Send(ptykeys::kDown);
  peer.Send(ptykeys::kEnter);
  EXPECT_TRUE(peer.WaitForText("SysOp General Info", kLongWaitMs)) << peer.Screen();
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
const std::string kUsage = "Usage: [^\n]*\n(?: {15}[^\n]*\n)* {7}kvr-app [^\n]*\n";
// The session's line: the caller was told and left.
const std::string kAbortedLine = "\\S+Z kvr-app\\[\\d+\\] node=\"1\" handle=\"H\" end=aborted file=-\n";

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
                        "kvr-app: option '--charset' takes utf-8 or cp437, not 'latin1'\n" + kUsage},
        DoorCommandCase{"BadColors", nullptr, {"--colors=8"}, {}, 2, "",
                        "kvr-app: option '--colors' takes 16, 256 or 24bit, not '8'\n" + kUsage},
        DoorCommandCase{"AsciiCallerOnStandardOutput",
                        "0\r\n0\r\n38400\r\nB\r\n7\r\nR\r\nH\r\n30\r\n60\r\n0\r\n1\r\n", {}, {}, 0, kAnsiNeeded, kAbortedLine},
        // The sysop's locale is no matter of the caller's terminal.
        DoorCommandCase{"EightBitLocaleIsNotRead",
                        "0\r\n0\r\n38400\r\nB\r\n7\r\nR\r\nH\r\n30\r\n60\r\n0\r\n1\r\n", {},
                        {"LANG=en_US.ISO-8859-1", "LC_ALL", "LC_CTYPE"}, 0, kAnsiNeeded, kAbortedLine}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
