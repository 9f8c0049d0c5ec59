#include "terminal/terminal_probe.h"

#include <vector>

#include "terminal/input/key_decoder.h"
#include "terminal/input/keyboard_protocol.h"

namespace {

bool Strip(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// The body of a string report without its ST or BEL.
std::string_view StringBody(std::string_view report) {
  if (report.ends_with("\x1b\\")) report.remove_suffix(2);
  if (report.ends_with('\a')) report.remove_suffix(1);
  return report;
}

}  // namespace

std::string ProbeBytes(const ProbeQuestions& questions) {
  std::string bytes;
  if (questions.terminalStrings) {
    bytes += PaletteQueryBytes();    // the 16 palette entries
    bytes += PaletteQueryBytes(kGreyRampTop, kGreyRampTop + 16);  // the grey ramp's top
    bytes += "\x1b[?2026$p";        // synchronized output
    bytes += "\x1bP$q q\x1b\\";     // the cursor style
  }
  if (questions.keyboardProtocol) bytes += kKeyboardProtocolQuery;
  bytes += "\x1b[5n";               // status
  if (questions.size) bytes += "\x1b[999;999H\x1b[6n";
  bytes += "\x1b[c";                // the fence
  return bytes;
}

std::string PaletteEntriesProbeBytes() {
  std::string bytes;
  for (int entry = 0; entry < 16; ++entry) bytes += PaletteQueryBytes(entry, entry + 1);
  for (int entry = kGreyRampTop; entry < kGreyRampTop + 16; ++entry) bytes += PaletteQueryBytes(entry, entry + 1);
  bytes += "\x1b[c";
  return bytes;
}

void ReadAnswer(TerminalAnswers& answers, std::string_view report) {
  std::string_view text = report;
  if (ReadPaletteAnswer(answers.userPalette, report)) {
    answers.paletteQuery = true;
  } else if (Strip(text, "\x1bP1$r")) {
    text = StringBody(text);
    if (text.ends_with(" q")) {
      text.remove_suffix(2);
      answers.cursorStyle = static_cast<int>(ParameterNumbers(text)[0]);
    }
  } else if (Strip(text, "\x1b[")) {
    if (text.empty()) return;
    const char final = text.back();
    text.remove_suffix(1);
    if (final == 'c' && (Strip(text, "?") || Strip(text, "="))) {
      answers.deviceAttributes = true;
      if (report[2] == '?') answers.terminalClass = static_cast<int>(ParameterNumbers(text)[0]);
    } else if (final == 'y' && Strip(text, "?") && text.ends_with('$')) {
      text.remove_suffix(1);
      const std::vector<long> numbers = ParameterNumbers(text);
      if (numbers.size() == 2 && numbers[0] == 2026) answers.synchronizedOutput = static_cast<int>(numbers[1]);
    } else if (final == 'u' && Strip(text, "?")) {
      answers.keyboardFlags = static_cast<int>(ParameterNumbers(text)[0]);
    } else if (final == 'n' && text == "0") {
      answers.statusReport = true;
    } else if (final == 'R') {
      const std::vector<long> numbers = ParameterNumbers(text);
      if (numbers.size() == 2 && numbers[0] > 0 && numbers[1] > 0) {
        answers.rows = static_cast<int>(numbers[0]);
        answers.columns = static_cast<int>(numbers[1]);
      }
    }
  }
}

TerminalFeatures DecideFeatures(const TerminalAnswers& answers, const TerminalSetting& setting) {
  TerminalFeatures features;
  features.charset = setting.charset;
  switch (setting.colours) {
    case ColourChoice::k16:
      features.depth = ColourDepth::kAnsi16;
      break;
    case ColourChoice::k256:
      features.depth = ColourDepth::kPalette256;
      break;
    case ColourChoice::kTrueColour:
      features.depth = ColourDepth::kTrueColour;
      break;
    case ColourChoice::kAuto:
      if (answers.paletteQuery) {
        features.depth = ColourDepth::kIndexed16;
        features.palette = PaletteControl::kXterm;
        // A terminal that answers for the grey ramp's top has the 256-colour
        // table: the fades go there, away from the user's 16 (a BBS caller
        // is sent the PC's own ANSI).
        if (GreyRampTopAnswered(answers.userPalette) && !setting.door) features.paletteBase = kGreyRampTop;
      } else if (setting.linuxConsole && setting.consolePalette) {
        features.depth = ColourDepth::kIndexed16;
        features.palette = PaletteControl::kLinuxConsole;
      } else if (setting.linuxConsole || setting.door) {
        features.depth = ColourDepth::kAnsi16;
      } else {
        features.depth = setting.trueColourSaid ? ColourDepth::kTrueColour : ColourDepth::kPalette256;
      }
      break;
  }
  // BBS callers' terminals and the Linux console read the PC's own ANSI, and
  // 16 colours asked for are that ANSI's; the other depths need more SGR.
  const bool sixteen = features.depth == ColourDepth::kAnsi16 || features.depth == ColourDepth::kIndexed16;
  features.plainAnsi = sixteen && (setting.door || setting.linuxConsole || setting.colours == ColourChoice::k16);
  // REP came with the VT220's successors' emulators (xterm answers 64 or
  // 65); a VT100 or VT102 answer promises nothing of it.
  features.repeatCharacter = answers.deviceAttributes && answers.terminalClass >= 62 && !setting.linuxConsole;
  features.editCharacters = answers.deviceAttributes || setting.linuxConsole;
  features.synchronizedOutput = answers.synchronizedOutput == 1 || answers.synchronizedOutput == 2;
  features.userCursorStyle = answers.cursorStyle;
  features.bracketedPaste = !setting.door;
  features.disambiguateKeys = answers.keyboardFlags >= 0 && !setting.door;
  return features;
}
