/*
 * Decides which of the two character sets the terminal shows, UTF-8 or code page 437, or builds an
 * error saying how to run instead. EnvironmentCodeset asks the C library for the codeset of the
 * environment's locale. When that locale is not installed, it reads the codeset from the names in
 * the locale variables. CharsetForCodeset then judges that name after folding it.
 */
#include "terminal/input/locale_charset.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

namespace {

// Upper case without the separators, so "utf-8", "UTF8" and "Utf_8" agree.
std::string Folded(std::string_view name) {
  std::string folded;
  // Only ASCII letters are raised and every other byte passes unchanged, so "iso_8859-1" gives
  // "ISO88591".
  for (const char c : name) {
    if (c == '-' || c == '_' || c == ' ') continue;
    folded += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return folded;
}

}  // namespace

CharsetChoice CharsetForCodeset(std::string_view codeset) {
  const std::string name = Folded(codeset);
  // The dot survives folding, so "ANSI_X3.4-1968" is matched as "ANSIX3.41968". An empty name,
  // from a locale name with no dot such as "C", lands here too.
  if (name.empty() || name == "UTF8" || name == "ANSIX3.41968" || name == "ASCII" || name == "USASCII") {
    return {true, TerminalCharset::kUtf8, {}};
  }
  if (name == "IBM437" || name == "CP437" || name == "437") return {true, TerminalCharset::kCp437, {}};
  return {false, TerminalCharset::kUtf8,
          "the locale's character set " + std::string(codeset) +
              " is neither UTF-8 nor code page 437, and the terminal itself must show one of them:"
              " start a terminal that shows UTF-8 (for example LANG=C.UTF-8 xterm) and run kvr-app in it,"
              " or, where the terminal already shows UTF-8 or code page 437, say which with"
              " --charset utf-8 or --charset cp437"};
}

std::string CodesetOfLocaleName(std::string_view localeName) {
  const size_t dot = localeName.find('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view rest = localeName.substr(dot + 1);
  return std::string(rest.substr(0, rest.find('@')));
}

std::string CodesetFromLocaleVariables(const char* lcAll, const char* lcCtype, const char* lang) {
  for (const char* value : {lcAll, lcCtype, lang}) {
    if (value != nullptr && value[0] != '\0') return CodesetOfLocaleName(value);
  }
  return {};
}

std::string EnvironmentCodeset() {
  const char* current = setlocale(LC_CTYPE, nullptr);
  // setlocale(LC_CTYPE, "") switches the process's locale, so the current name is copied first and
  // set back at the end.
  const std::string saved = current != nullptr ? current : "C";
  std::string codeset;
  if (setlocale(LC_CTYPE, "") != nullptr) {
    codeset = nl_langinfo(CODESET);
  } else {
    // Not installed here; its name still says what the terminal uses.
    codeset = CodesetFromLocaleVariables(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  }
  setlocale(LC_CTYPE, saved.c_str());
  return codeset;
}
