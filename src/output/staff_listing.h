// The staff's view of the inbox in a terminal: the table kvr-app --list
// prints and the sheet kvr-app --show prints, in the character set the
// staff's terminal shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/inbox_index.h"
#include "terminal/drawing/terminal_output.h"

// UTF-8 where the locale says so, code page 437 where it or --charset says
// so, else plain ASCII with each glyph folded to the nearest it has.
enum class StaffCharset { kUtf8, kCp437, kAscii };
StaffCharset StaffCharsetFor(std::optional<OutputCharset> chosen, std::string_view codeset);

// UTF-8 text as the charset writes it. Line ends stay; any other control
// character, and a character the charset lacks, shows as "?", so that
// nothing an applicant or a note wrote can move the staff's cursor.
std::string InStaffCharset(std::string_view utf8, StaffCharset charset);

// The table, one row an application in arrival order: time (local),
// reference, kind, handle, abbreviation, e-mail, samples, state; then a
// line for each application whose file did not parse. UTF-8.
std::string InboxTable(const std::vector<InboxEntry>& entries);

// One application: what the listing knows of it, the reviewers' history,
// then the form's pages from the file (the whole file where it is no
// form), decoded from code page 437. UTF-8.
std::string ApplicationSheet(const InboxEntry& entry, std::string_view fileBytes);
