/*
 * Tests the path from the user's request and the environment to the output that is driven.
 * ChooseTerminalSetting turns a TerminalRequest, a TerminalEnvironment and the door flag into
 * either a setting or a refusal with its message. DecideFeatures then adds the terminal's answers.
 * Each case fixes those answers to attributes plus an optional palette reply, so only the request,
 * the environment and the door flag vary.
 */
#include "terminal/terminal_setting.h"

#include <gtest/gtest.h>

namespace {

// One case: the inputs to ChooseTerminalSetting, whether the palette was answered, and the
// charset, depth, palette control and plain-ANSI flag expected.
struct SettingCase {
  const char* name;
  TerminalRequest request;
  TerminalEnvironment environment;
  bool door;
  bool paletteAnswered;  // the terminal answered the palette query
  // What is driven:
  OutputCharset charset;
  ColourDepth depth;
  PaletteControl palette;
  bool plainAnsi;
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

// A nullopt charset leaves the choice to the locale; a value overrides it.
TerminalRequest Request(std::optional<OutputCharset> charset, ColourChoice colours = ColourChoice::kAuto) {
  TerminalRequest request;
  request.charset = charset;
  request.colours = colours;
  return request;
}

// The fields in order are TERM, COLORTERM, the locale's codeset, and whether the console palette
// can be reached.
TerminalEnvironment Environment(std::string term, std::string colorTerm, std::string codeset,
                                bool consolePalette = false) {
  return {std::move(term), std::move(colorTerm), std::move(codeset), consolePalette};
}

constexpr auto kUtf8 = OutputCharset::kUtf8;
constexpr auto kCp437 = OutputCharset::kCp437;
const TerminalEnvironment kXterm = Environment("xterm-256color", "truecolor", "UTF-8");
const TerminalEnvironment kNothingSaid = Environment("", "", "");
const TerminalRequest kAuto = Request(std::nullopt);

class TerminalSettings : public ::testing::TestWithParam<SettingCase> {};

TEST_P(TerminalSettings, DecideCharsetAndColours) {
  const SettingCase& c = GetParam();
  // A refusal shows its error message as the failure text.
  const SettingChoice choice = ChooseTerminalSetting(c.request, c.environment, c.door);
  ASSERT_TRUE(choice.usable) << choice.error;
  // Attributes are always answered here, so only the palette answer differs between cases.
  TerminalAnswers answers;
  answers.deviceAttributes = true;
  answers.paletteQuery = c.paletteAnswered;
  const TerminalFeatures features = DecideFeatures(answers, choice.setting);
  EXPECT_EQ(features.charset, c.charset);
  EXPECT_EQ(features.depth, c.depth);
  EXPECT_EQ(features.palette, c.palette);
  EXPECT_EQ(features.plainAnsi, c.plainAnsi);
  // Bracketed paste is on in every case except a door caller's.
  EXPECT_EQ(features.bracketedPaste, !c.door);
}

// Read together, the cases show the following. An 'ANSI_X3.4-1968' locale is taken as UTF-8, and
// IBM437 as code page 437. A charset option lets an eight-bit locale through. A palette answer
// takes the indexed path unless colours are asked for. A door caller gets code page 437 and 16
// colours unless the request or a palette answer says otherwise.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalSettings,
    ::testing::Values(
        SettingCase{"Utf8LocaleTrueColour", kAuto, kXterm, false, false, kUtf8, ColourDepth::kTrueColour,
                    PaletteControl::kNone, false},
        SettingCase{"PlainCLocaleIsUtf8", kAuto, Environment("xterm", "", "ANSI_X3.4-1968"), false, false, kUtf8,
                    ColourDepth::kPalette256, PaletteControl::kNone, false},
        SettingCase{"Ibm437Locale", kAuto, Environment("xterm", "", "IBM437"), false, false, kCp437,
                    ColourDepth::kPalette256, PaletteControl::kNone, false},
        SettingCase{"CharsetOptionOverEightBitLocale", Request(kCp437), Environment("xterm", "", "ISO-8859-1"), false,
                    false, kCp437, ColourDepth::kPalette256, PaletteControl::kNone, false},
        SettingCase{"PaletteAnswerTakesTheIndexedPath", kAuto, kXterm, false, true, kUtf8, ColourDepth::kIndexed16,
                    PaletteControl::kXterm, false},
        SettingCase{"SixteenColoursAskedFor", Request({}, ColourChoice::k16), kXterm, false, true, kUtf8,
                    ColourDepth::kAnsi16, PaletteControl::kNone, true},
        SettingCase{"TwoHundredFiftySixAskedFor", Request({}, ColourChoice::k256), kXterm, false, true, kUtf8,
                    ColourDepth::kPalette256, PaletteControl::kNone, false},
        SettingCase{"TrueColourAskedFor", Request({}, ColourChoice::kTrueColour), Environment("xterm", "", "UTF-8"),
                    false, false, kUtf8, ColourDepth::kTrueColour, PaletteControl::kNone, false},
        SettingCase{"LinuxConsoleWithItsPalette", kAuto, Environment("linux", "", "UTF-8", true), false, false, kUtf8,
                    ColourDepth::kIndexed16, PaletteControl::kLinuxConsole, true},
        SettingCase{"LinuxConsoleWithoutPaletteAccess", kAuto, Environment("linux", "", "UTF-8", false), false, false,
                    kUtf8, ColourDepth::kAnsi16, PaletteControl::kNone, true},
        // A door's caller: the sysop's locale, TERM and COLORTERM do not count.
        SettingCase{"DoorCallerWithoutPaletteAnswer", kAuto, Environment("linux", "truecolor", "ISO-8859-1", true), true,
                    false, kCp437, ColourDepth::kAnsi16, PaletteControl::kNone, true},
        SettingCase{"DoorCallerWithPaletteAnswer", kAuto, kNothingSaid, true, true, kCp437, ColourDepth::kIndexed16,
                    PaletteControl::kXterm, true},
        SettingCase{"DoorCallerInUtf8AndTrueColour", Request(kUtf8, ColourChoice::kTrueColour), kNothingSaid, true, false,
                    kUtf8, ColourDepth::kTrueColour, PaletteControl::kNone, false}),
    [](const auto& info) { return std::string(info.param.name); });

// With no charset option an eight-bit locale is refused, and the message names the codeset it
// found.
TEST(TerminalSettings, AnEightBitLocaleIsRefusedWithWhatToDo) {
  const SettingChoice choice = ChooseTerminalSetting(kAuto, Environment("xterm", "", "ISO-8859-1"), false);
  EXPECT_FALSE(choice.usable);
  EXPECT_EQ(choice.error,
            "the locale's character set ISO-8859-1 is neither UTF-8 nor code page 437, and the terminal itself "
            "must show one of them: start a terminal that shows UTF-8 (for example LANG=C.UTF-8 xterm) and run "
            "kvr-app in it, or, where the terminal already shows UTF-8 or code page 437, say which with "
            "--charset utf-8 or --charset cp437");
}

TEST(TerminalSettings, TheLinuxConsolesPaletteIsGivenBackWithItsOwnSequence) {
  const SettingChoice choice = ChooseTerminalSetting(kAuto, Environment("linux", "", "UTF-8", true), false);
  // Empty answers are enough: the console palette control comes from the setting alone, and the
  // reset bytes then carry ESC ] R.
  const TerminalFeatures features = DecideFeatures({}, choice.setting);
  EXPECT_NE(TerminalResetBytes(features).find("\x1b]R"), std::string::npos);
}

}  // namespace
