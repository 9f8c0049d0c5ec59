// The terminal's character set as the locale gives it, for when no
// --charset says it: UTF-8 or code page 437, the two this program can show.
#pragma once

#include <string>
#include <string_view>

enum class TerminalCharset { kUtf8, kCp437 };

struct CharsetChoice {
  bool known = false;  // false: error says what to do instead
  TerminalCharset charset = TerminalCharset::kUtf8;
  std::string error;
};

// Decides from a codeset name (nl_langinfo's, or the part of a locale name
// after the dot). The C and POSIX locales' ASCII and an unnamed set count as
// UTF-8, which terminals use in practice.
CharsetChoice CharsetForCodeset(std::string_view codeset);

// The codeset part of a locale name: after the first "." and before "@"
// ("de_DE.ISO-8859-15@euro" gives "ISO-8859-15"); empty when there is none.
std::string CodesetOfLocaleName(std::string_view localeName);

// The codeset named by the first non-empty of LC_ALL, LC_CTYPE and LANG
// (each may be null), for a locale that is not installed.
std::string CodesetFromLocaleVariables(const char* lcAll, const char* lcCtype, const char* lang);

// The codeset of the locale the environment selects. The program's own
// locale is the same before and after.
std::string EnvironmentCodeset();
