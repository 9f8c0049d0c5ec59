/*
 * Turns the command line and the environment into the TerminalSetting the terminal is driven with.
 * ReadTerminalEnvironment gathers TERM, COLORTERM and the locale's codeset, and probes the
 * console's palette on a Linux console left to automatic colours. ChooseTerminalSetting then
 * decides from that. In a door nothing of the sysop's environment is read or used: the charset
 * defaults to code page 437, and the console and true-colour flags stay false.
 */
#include "terminal/terminal_setting.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include <cstdlib>

#include "terminal/input/locale_charset.h"

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Reading the colour map succeeds only on a virtual console, where the
// palette sequences work too.
bool ConsolePaletteSettable(int fd) {
  // Sixteen entries of red, green and blue; only whether the ioctl succeeds is used.
  unsigned char colourMap[16 * 3];
  return ioctl(fd, GIO_CMAP, colourMap) == 0;
}

}  // namespace

SettingChoice ChooseTerminalSetting(const TerminalRequest& request, const TerminalEnvironment& environment,
                                    bool door) {
  SettingChoice choice;
  TerminalSetting& setting = choice.setting;
  setting.door = door;
  setting.colours = request.colours;
  if (request.charset) {
    setting.charset = *request.charset;
  } else if (door) {
    setting.charset = OutputCharset::kCp437;
  } else {
    const CharsetChoice locale = CharsetForCodeset(environment.codeset);
    // Reached only without --charset and outside a door; an unknown codeset leaves usable false
    // and hands back the error.
    if (!locale.known) {
      choice.error = locale.error;
      return choice;
    }
    setting.charset = locale.charset == TerminalCharset::kCp437 ? OutputCharset::kCp437 : OutputCharset::kUtf8;
  }
  if (!door) {
    setting.linuxConsole = environment.term == "linux";
    setting.consolePalette = setting.linuxConsole && environment.consolePalette;
    setting.trueColourSaid = environment.colorTerm == "truecolor" || environment.colorTerm == "24bit";
  }
  choice.usable = true;
  return choice;
}

TerminalEnvironment ReadTerminalEnvironment(const TerminalRequest& request, bool door, int outputFd) {
  TerminalEnvironment environment;
  if (door) return environment;
  environment.term = Variable("TERM");
  environment.colorTerm = Variable("COLORTERM");
  if (!request.charset) environment.codeset = EnvironmentCodeset();
  // Probed only when the colours are automatic, the one case in which DecideFeatures reads
  // consolePalette.
  if (environment.term == "linux" && request.colours == ColourChoice::kAuto) {
    environment.consolePalette = ConsolePaletteSettable(outputFd);
  }
  return environment;
}
