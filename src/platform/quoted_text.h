// A value from outside (a drop file's line, a handle) as it may be shown on
// a terminal or in a log line: in double quotes, printable ASCII as it is,
// every other byte, a quote and a backslash as \xNN, so that it can neither
// break a line nor forge another field. Longer values are cut at maxShown
// bytes and end in "...".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::string QuotedText(std::string_view value, size_t maxShown);
