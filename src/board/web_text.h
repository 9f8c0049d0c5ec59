// The small texts of the web: HTML escaping, forms, query strings, cookies.
// Every value from outside (a name, a note, an answer, a file's name) goes
// into a page through EscapeHtml, after ValidUtf8 has made it text.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// &, <, >, " and ' as entities: safe in an element and in a quoted attribute.
std::string EscapeHtml(std::string_view text);

// The bytes as UTF-8, each byte of a malformed sequence (and each control
// character but tab and line end) replaced by U+FFFD.
std::string ValidUtf8(std::string_view bytes);

// Percent-decoding; '+' is a space where plus says so (forms, queries).
// Nothing for a malformed escape.
std::optional<std::string> PercentDecoded(std::string_view text, bool plus);

// Percent-encoding of everything but the unreserved characters.
std::string PercentEncoded(std::string_view bytes);

// application/x-www-form-urlencoded (a form's body, or a query string):
// the fields by name, the last of a repeated name winning. Nothing for a
// malformed one.
std::optional<std::map<std::string, std::string, std::less<>>> FormFields(std::string_view text);

// The value of the named cookie in a Cookie header, or an empty text.
std::string CookieValue(std::string_view header, std::string_view name);
