// The character set and the colours the terminal is driven with, from the
// command line and the environment, decided before the terminal is touched.
// A door's caller sits at a terminal of their own: the sysop's locale, TERM
// and COLORTERM say nothing about it.
#pragma once

#include <optional>
#include <string>

#include "terminal/terminal_probe.h"

// What the command line asks of the terminal.
struct TerminalRequest {
  std::string doorFile;                  // --door: the drop file; empty: not a door
  std::optional<OutputCharset> charset;  // --charset; none: the locale's, code page 437 in a door
  ColourChoice colours = ColourChoice::kAuto;  // --colors
};

// What the environment says.
struct TerminalEnvironment {
  std::string term;          // TERM
  std::string colorTerm;     // COLORTERM
  std::string codeset;       // the locale's character set
  bool consolePalette = false;  // the output is a Linux virtual console whose palette can be set
};

struct SettingChoice {
  bool usable = false;  // false: error says why the program cannot run
  TerminalSetting setting;
  std::string error;
};

SettingChoice ChooseTerminalSetting(const TerminalRequest& request, const TerminalEnvironment& environment,
                                    bool door);

// Reads the environment, and asks the console about its palette where TERM
// says it is one. What a door or the command line makes moot is not read,
// so an unusable locale does not matter there.
TerminalEnvironment ReadTerminalEnvironment(const TerminalRequest& request, bool door, int outputFd);
