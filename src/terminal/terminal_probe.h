// What the terminal can do, asked at start-up: an OSC 4 query of the 16
// palette entries (the palette path, and the user's colours to give back), DECRQM for synchronized output (mode
// 2026), DECRQSS for the user's cursor style, a status report (frames can
// be acknowledged), in a door the cursor position after a move to the far
// corner (the size), and primary device attributes last, as the fence:
// every terminal answers that one, after the others.
#pragma once

#include <string>
#include <string_view>

#include "terminal/drawing/terminal_output.h"
#include "terminal/drawing/user_palette.h"

struct TerminalAnswers {
  bool deviceAttributes = false;  // the fence came back
  int terminalClass = 0;          // its first parameter (1 VT100, 6 VT102, 62+ VT220 and later)
  bool paletteQuery = false;      // OSC 4 was answered (the 16, or the grey ramp's top)
  UserPalette userPalette;        // the entries as answered
  int synchronizedOutput = -1;    // DECRPM's state for mode 2026; -1 no answer
  int cursorStyle = -1;           // the DECSCUSR style in force; -1 no answer
  int keyboardFlags = -1;         // the keyboard protocol's flags (CSI ? flags u); -1 no answer
  bool statusReport = false;      // CSI 0 n came back
  int rows = 0;                   // from the cursor position report; 0 none
  int columns = 0;
};

struct ProbeQuestions {
  bool terminalStrings = true;  // OSC and DCS queries (a Linux console prints them)
  bool size = false;            // the cursor position after a move to the far corner
  bool keyboardProtocol = false;  // the keyboard protocol's flags
};

// Where the 16 entries asked at once went unanswered: each entry on its
// own (some terminals answer only a query of one entry), and the fence.
std::string PaletteEntriesProbeBytes();

std::string ProbeBytes(const ProbeQuestions& questions);

// Takes one report from the key decoder into the answers; anything else is
// left alone.
void ReadAnswer(TerminalAnswers& answers, std::string_view report);

// What the program and its environment say about the terminal, besides
// the answers.
enum class ColourChoice { kAuto, k16, k256, kTrueColour };

struct TerminalSetting {
  ColourChoice colours = ColourChoice::kAuto;
  OutputCharset charset = OutputCharset::kUtf8;
  bool trueColourSaid = false;   // COLORTERM says truecolor or 24bit
  bool linuxConsole = false;     // TERM=linux
  bool consolePalette = false;   // ...and the console's palette can be set
  bool door = false;             // a BBS caller on the other end
};

TerminalFeatures DecideFeatures(const TerminalAnswers& answers, const TerminalSetting& setting);
