// The group's side of the inbox: every application folder read back as a
// plain value, in arrival order, for the staff's listing and the review
// board. Texts are UTF-8, decoded from the file's code page 437.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "form/art_class_flags.h"
#include "output/review_state.h"

enum class ApplicationKind { kUnknown, kArtist, kBoard };

// "artist", "board" or "unknown".
const char* ApplicationKindWord(ApplicationKind kind);

// What an application file says about its applicant. A file that does not
// parse keeps whatever could be read; parsed says whether the file was one.
struct ApplicationSummary {
  bool parsed = false;
  ApplicationKind kind = ApplicationKind::kUnknown;
  ArtClassFlags artClasses{};  // an artist's chosen classes
  std::string handle;
  std::string abbreviation;
  std::string realName;
  std::string email;  // both e-mail rows, joined by ", " where there are two
};

// The lines of a text, each without its CR LF or LF.
std::vector<std::string_view> TextLines(std::string_view text);

// Reads the application file's text (code page 437, CR LF or LF line ends).
ApplicationSummary ParseApplicationText(std::string_view cp437);

// One application folder: <inbox>/<reference>/.
struct InboxEntry {
  std::string reference;  // "20261213T061502Z-0001"
  std::chrono::system_clock::time_point arrival;  // the UTC time in the reference
  std::string folder;     // <inbox>/<reference>
  std::string file;       // <inbox>/<reference>/<abbrev>-kvr.app; empty when there is none
  ApplicationSummary application;
  int samples = 0;        // regular files under the folder's samples/
  ReviewRecord review;    // the reviewers' state; kNew where none was written
  std::string problem;    // why the file could not be read or did not parse; empty if it did
};

// A folder name as the inbox gives them: "YYYYMMDDTHHMMSSZ-NNNN" naming a
// real UTC time and a sequence from 0001. Anything else, a path above all,
// is no reference.
bool IsApplicationReference(std::string_view text);

// The arrival time a reference names; nothing for no reference.
std::optional<std::chrono::system_clock::time_point> ReferenceTime(std::string_view reference);

// Every application folder under inbox, oldest first. Hidden folders being
// built, other files and names that are no reference are left out. On a
// directory that cannot be read returns nothing with one line in error.
std::vector<InboxEntry> ListInbox(const std::string& inbox, std::string& error);

// The one folder; nothing, with one line in error, where reference is no
// reference or names no folder.
std::optional<InboxEntry> ReadInboxEntry(const std::string& inbox, const std::string& reference,
                                         std::string& error);

// The application file's bytes (code page 437), read without following a
// symbolic link; empty with one line in error where it cannot be read.
std::string ReadApplicationBytes(const std::string& path, std::string& error);
