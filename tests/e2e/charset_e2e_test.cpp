// The character set and the colours the running program drives a terminal
// with, as the locale, TERM and the command line choose them.
#include <gtest/gtest.h>

#include "e2e/plain_ansi.h"
#include "e2e/pty_session.h"

namespace {

constexpr int kWaitMs = 15000;

// The main menu, drawn and quiet, as it looks.
std::string MenuScreen(PtySession& session) {
  EXPECT_TRUE(session.WaitForText("board application", kWaitMs)) << session.Screen();
  session.Settle(300, kWaitMs);
  return session.SightScreen();
}

struct Cp437Case {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
};

void PrintTo(const Cp437Case& c, std::ostream* os) { *os << c.name; }

class Cp437Terminal : public ::testing::TestWithParam<Cp437Case> {};

// Code page 437 bytes, shown by a code page 437 terminal, give the screen
// the UTF-8 run gives; a byte typed is its code page 437 character.
TEST_P(Cp437Terminal, ShowsTheUtf8ScreenAndTypesItsOwnLetters) {
  PtySession utf8;
  const std::string expected = MenuScreen(utf8);

  PtyOptions options;
  options.arguments = GetParam().arguments;
  options.environment = GetParam().environment;
  options.cp437Output = true;
  PtySession session(options);
  EXPECT_EQ(MenuScreen(session), expected);
  EXPECT_NE(session.Output().find_first_of("\xdc\xdf"), std::string::npos) << "a half block as one byte";
  EXPECT_EQ(session.Output().find("\xe2\x96"), std::string::npos) << "no block element in UTF-8";

  session.Send(ptykeys::kDown);
  session.Send(ptykeys::kEnter);
  ASSERT_TRUE(session.WaitForText("SysOp General Info", kWaitMs)) << session.Screen();
  session.Settle();
  session.Send("N\x84si");
  EXPECT_TRUE(session.WaitFor([&] { return session.Text(10, 19, 23) == "[Näsi"; })) << session.Screen();
}

INSTANTIATE_TEST_SUITE_P(
    Choices, Cp437Terminal,
    ::testing::Values(Cp437Case{"CharsetOption", {"--charset", "cp437"}, {}},
                      Cp437Case{"Ibm437Locale", {}, {"LANG=en_US.IBM437"}},
                      Cp437Case{"OptionOverAnEightBitLocale", {"--charset=cp437"}, {"LANG=en_US.ISO-8859-1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// An 8-bit locale's terminal would show garbage: the program says so and
// ends before it writes anything to the terminal.
TEST(LocaleCharset, AnEightBitLocaleIsRefusedBeforeTheTerminalIsTouched) {
  PtyOptions options;
  options.environment = {"LANG=en_US.ISO-8859-1"};
  PtySession session(options);
  const auto end = session.WaitExit(kWaitMs);
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 2);
  session.Pump(100);
  EXPECT_EQ(session.Output(),
            "kvr-app: the locale's character set ISO-8859-1 is neither UTF-8 nor code page 437, and the terminal "
            "itself must show one of them: start a terminal that shows UTF-8 (for example LANG=C.UTF-8 xterm) "
            "and run kvr-app in it, or, where the terminal already shows UTF-8 or code page 437, say which with "
            "--charset utf-8 or --charset cp437\r\n");
  EXPECT_EQ(session.ModesNow().c_lflag, session.ModesAtStart().c_lflag);
}

enum class Sgr { kPlainAnsi, k256, kTrueColour };

struct ColourCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  Sgr sgr;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class TerminalColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(TerminalColours, DriveTheTerminalWithTheirSgr) {
  const ColourCase& c = GetParam();
  PtyOptions options;
  options.arguments = c.arguments;
  options.environment = c.environment;
  PtySession session(options);
  MenuScreen(session);
  const std::string& output = session.Output();
  std::string offending;
  const bool plain = OnlyPlainAnsiColours(output, offending);
  switch (c.sgr) {
    case Sgr::kPlainAnsi:
      EXPECT_TRUE(plain) << offending;
      EXPECT_NE(output.find("\x1b[1;"), std::string::npos) << "bright colours as bold";
      break;
    case Sgr::k256:
      EXPECT_NE(output.find("38;5;"), std::string::npos);
      EXPECT_EQ(output.find("38;2;"), std::string::npos);
      break;
    case Sgr::kTrueColour:
      EXPECT_NE(output.find("38;2;"), std::string::npos);
      break;
  }
  session.Send(ptykeys::kEsc);
  ASSERT_TRUE(session.WaitExit(kWaitMs).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Choices, TerminalColours,
    ::testing::Values(ColourCase{"Sixteen", {"--colors", "16"}, {}, Sgr::kPlainAnsi},
                      ColourCase{"TwoHundredFiftySix", {"--colors=256"}, {}, Sgr::k256},
                      ColourCase{"TrueColourWithoutColorterm", {"--colors", "24bit"}, {"COLORTERM="}, Sgr::kTrueColour}),
    [](const auto& info) { return std::string(info.param.name); });

// TERM=linux in a terminal that is not a virtual console: no palette to set,
// so 16 colours, and no string query the console would print.
TEST(TerminalColours, LinuxConsoleWithoutItsPaletteGetsSixteenColours) {
  PtyOptions options;
  options.environment = {"TERM=linux"};
  PtySession session(options);
  MenuScreen(session);
  std::string offending;
  EXPECT_TRUE(OnlyPlainAnsiColours(session.Output(), offending)) << offending;
  EXPECT_EQ(session.Output().find("\x1b]"), std::string::npos);
  EXPECT_EQ(session.Output().find("\x1bP"), std::string::npos);
  session.Send(ptykeys::kEsc);
  ASSERT_TRUE(session.WaitExit(kWaitMs).has_value());
}

}  // namespace
