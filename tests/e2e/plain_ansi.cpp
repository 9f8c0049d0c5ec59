/*
 * Finds each SGR escape in the stream and checks every semicolon-separated parameter against the
 * plain set, stopping at the first escape that has one outside it.
 */
#include "e2e/plain_ansi.h"

#include <regex>

bool OnlyPlainAnsiColours(const std::string& stream, std::string& offending) {
  static const std::regex sgr("\x1b\\[([0-9;]*)m");
  static const std::regex plain("(|0|1|5|3[0-7]|4[0-7])");
  for (auto it = std::sregex_iterator(stream.begin(), stream.end(), sgr); it != std::sregex_iterator(); ++it) {
    const std::string parameters = (*it)[1].str();
    size_t start = 0;
    while (true) {
      const size_t end = parameters.find(';', start);
      if (!std::regex_match(parameters.substr(start, end - start), plain)) {
        // Reported without its leading escape byte, such as "[38;5;9m".
        offending = it->str().substr(1);
        return false;
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return true;
}
