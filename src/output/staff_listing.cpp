/*
 * Turns inbox entries into text for the staff: a column-aligned table of every application, and
 * one application's sheet of labelled fields followed by the form pages cut from its code page 437
 * file. StaffCharsetFor picks the output charset from an explicit choice or a locale codeset name.
 * InStaffCharset then recodes the UTF-8 these produce into that charset, folding code page 437's
 * upper half to ASCII where the terminal has neither. Width counts one column per character, which
 * the table's alignment relies on.
 */
#include "output/staff_listing.h"

#include <algorithm>
#include <array>
#include <ctime>

#include "platform/cp437.h"

namespace {

// The nearest ASCII of code page 437's bytes 128-255: letters lose their
// accents, the box lines become + - |, the shades and blocks #.
constexpr std::array<std::string_view, 128> kAsciiFolding = {
    "C", "u", "e", "a", "a", "a", "a", "c", "e", "e", "e", "i", "i", "i", "A", "A",        // 80
    "E", "ae", "AE", "o", "o", "o", "u", "u", "y", "O", "U", "c", "L", "Y", "Pt", "f",     // 90
    "a", "i", "o", "u", "n", "N", "a", "o", "?", "-", "-", "1/2", "1/4", "!", "<<", ">>",  // A0
    "#", "#", "#", "|", "+", "+", "+", "+", "+", "+", "|", "+", "+", "+", "+", "+",        // B0
    "+", "+", "+", "+", "-", "+", "+", "+", "+", "+", "+", "+", "+", "-", "+", "+",        // C0
    "+", "+", "+", "+", "+", "+", "+", "+", "+", "+", "+", "#", "#", "#", "#", "#",        // D0
    "a", "ss", "G", "pi", "S", "s", "u", "t", "F", "Th", "O", "d", "oo", "f", "e", "n",    // E0
    "=", "+-", ">=", "<=", "(", ")", "/", "~", "o", ".", ".", "v", "n", "2", "#", " ",     // F0
};

// Shown in the viewer's local time zone, unlike the UTC time the reference names; the short
// formats used here fit the 64-byte buffer.
std::string LocalTime(std::chrono::system_clock::time_point at, const char* format) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// The columns a text takes: one a character, as every glyph here is.
size_t Width(std::string_view utf8) {
  size_t width = 0;
  while (!utf8.empty()) {
    const Utf8Character character = NextUtf8Character(utf8);
    // A length of 0 is taken as the end: the rest is dropped and counted as one column, so the
    // loop always ends.
    utf8.remove_prefix(character.length == 0 ? utf8.size() : character.length);
    ++width;
  }
  return width;
}

std::string KindText(const ApplicationSummary& application) {
  // Any kind other than an artist gives its bare word; an artist gets its chosen classes.
  if (application.kind != ApplicationKind::kArtist) return ApplicationKindWord(application.kind);
  std::string classes;
  const ArtClassFlags& flags = application.artClasses;
  // Classes go in the order ansi, ascii, rip, vga: ansi and vga chosen give "artist ansi,vga", and
  // none chosen gives plain "artist".
  for (const auto& [chosen, name] : {std::pair{flags.ansi, "ansi"}, std::pair{flags.ascii, "ascii"},
                                     std::pair{flags.rip, "rip"}, std::pair{flags.vga, "vga"}}) {
    if (chosen == 0) continue;
    if (!classes.empty()) classes += ',';
    classes += name;
  }
  std::string text = "artist";
  if (!classes.empty()) text.append(" ").append(classes);
  return text;
}

bool IsBoxTitle(std::string_view line, std::string_view title) {
  // An empty title matches any line of the form " | ... |".
  return line.starts_with(" | ") && line.ends_with('|') && line.substr(3).starts_with(title);
}

// The form's pages: from the first box to the box of the instructions
// that follow them; the whole text where it has no boxes.
std::string FormPages(std::string_view cp437, bool parsed) {
  const std::vector<std::string_view> lines = TextLines(cp437);
  size_t first = 0, end = lines.size();
  if (parsed) {
    // Starts at 1 because a box's top border is the line above its title; the pages run from the
    // first box's border up to, but not including, the border above "Final Considerations!".
    // Without that box, end stays at the last line.
    for (size_t i = 1; i < lines.size(); ++i) {
      if (first == 0 && IsBoxTitle(lines[i], "")) first = i - 1;
      if (IsBoxTitle(lines[i], "Final Considerations!")) {
        end = i - 1;
        break;
      }
    }
  }
  std::string text;
  for (size_t i = first; i < end; ++i) text += Cp437ToUtf8(lines[i]) + "\n";
  return text;
}

// "Label       value", a value of many lines indented under the first.
void AddField(std::string& out, std::string_view label, std::string_view value) {
  // Labels are padded to 12 columns, so "Real name" gets three blanks; resize would cut a longer
  // label.
  constexpr size_t kLabelWidth = 12;
  std::string line(label);
  line.resize(kLabelWidth, ' ');
  out += line;
  for (const char c : value) {
    out += c;
    // Each line break is followed by 12 blanks, so the value's later lines line up under its
    // first.
    if (c == '\n') out += std::string(kLabelWidth, ' ');
  }
  out += "\n";
}

}  // namespace

StaffCharset StaffCharsetFor(std::optional<OutputCharset> chosen, std::string_view codeset) {
  // An explicit choice wins, and any choice but kCp437 means UTF-8.
  if (chosen) return *chosen == OutputCharset::kCp437 ? StaffCharset::kCp437 : StaffCharset::kUtf8;
  std::string name;
  // Drops '-' and '_' and uppercases ASCII letters, so "utf-8", "UTF_8" and "UTF8" all match; an
  // unknown codeset falls back to ASCII.
  for (const char c : codeset) {
    if (c != '-' && c != '_') name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  if (name == "UTF8") return StaffCharset::kUtf8;
  if (name == "IBM437" || name == "CP437" || name == "437") return StaffCharset::kCp437;
  return StaffCharset::kAscii;
}

std::string InStaffCharset(std::string_view utf8, StaffCharset charset) {
  std::string out;
  while (!utf8.empty()) {
    const Utf8Character character = NextUtf8Character(utf8);
    utf8.remove_prefix(character.length == 0 ? utf8.size() : character.length);
    const int32_t code = character.codePoint;
    // Line breaks are kept, while other C0 controls, DEL and C1 controls become '?', so text from
    // an application sends no control bytes to the terminal.
    if (code == '\n') {
      out += '\n';
      continue;
    }
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0)) {
      out += '?';
      continue;
    }
    if (charset == StaffCharset::kUtf8) {
      AppendUtf8(out, static_cast<char32_t>(code));
      continue;
    }
    // A negative result, like 0x7F, has no byte to give and becomes '?'.
    const int byte = UnicodeToCp437(static_cast<char32_t>(code));
    if (byte < 0 || byte == 0x7F) {
      out += '?';
    } else if (charset == StaffCharset::kCp437 || byte < 0x80) {
      out += static_cast<char>(byte);
    } else {
      // ASCII takes the folding at byte minus 0x80: byte 0x82 uses entry 2.
      out += kAsciiFolding[static_cast<size_t>(byte - 0x80)];
    }
  }
  return out;
}

std::string InboxTable(const std::vector<InboxEntry>& entries) {
  // With no entries there is one line and no heading.
  if (entries.empty()) return "No applications.\n";
  std::vector<std::array<std::string, 8>> rows;
  rows.push_back({"TIME", "REFERENCE", "KIND", "HANDLE", "ABBR", "E-MAIL", "SAMPLES", "STATE"});
  for (const InboxEntry& entry : entries) {
    const ApplicationSummary& application = entry.application;
    rows.push_back({LocalTime(entry.arrival, "%Y-%m-%d %H:%M"), entry.reference, KindText(application),
                    application.handle, application.abbreviation, application.email, std::to_string(entry.samples),
                    ReviewStateWord(entry.review.state)});
  }
  // The heading row counts too, so each column is as wide as its widest cell.
  std::array<size_t, 8> widths{};
  for (const auto& row : rows) {
    for (size_t column = 0; column < row.size(); ++column) widths[column] = std::max(widths[column], Width(row[column]));
  }
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (size_t column = 0; column < row.size(); ++column) {
      line += row[column];
      // Two blanks follow the widest cell; the last column gets no padding, so lines carry no
      // trailing blanks.
      if (column + 1 < row.size()) line.append(widths[column] - Width(row[column]) + 2, ' ');
    }
    text += line + "\n";
  }
  // Problems come after the table, one line each, so its columns stay aligned.
  for (const InboxEntry& entry : entries) {
    if (!entry.problem.empty()) text += entry.reference + ": " + entry.problem + "\n";
  }
  return text;
}

std::string ApplicationSheet(const InboxEntry& entry, std::string_view fileBytes) {
  const ApplicationSummary& application = entry.application;
  std::string text;
  AddField(text, "Reference", entry.reference);
  AddField(text, "Arrived", LocalTime(entry.arrival, "%Y-%m-%d %H:%M:%S %z"));
  AddField(text, "Kind", KindText(application));
  AddField(text, "Handle", application.handle);
  AddField(text, "Abbrev", application.abbreviation);
  AddField(text, "Real name", application.realName);
  AddField(text, "E-mail", application.email);
  AddField(text, "Samples", std::to_string(entry.samples) + " in " + entry.folder + "/samples");
  AddField(text, "State", ReviewStateWord(entry.review.state));
  for (const ReviewStep& step : entry.review.history) {
    // Each step is one value under an empty label; a note's lines follow indented two more, and
    // AddField then aligns them under the value column.
    std::string line = LocalTime(step.at, "%Y-%m-%d %H:%M") + "  " + ReviewStateWord(step.state) + " by " + step.by;
    if (!step.note.empty()) {
      line += ":";
      for (std::string_view noteLine : TextLines(step.note)) line += "\n  " + std::string(noteLine);
    }
    AddField(text, "", line);
  }
  // A review file that could not be read leaves the history empty and shows only its fault here.
  if (!entry.review.fault.empty()) AddField(text, "", entry.review.fault);
  AddField(text, "File", entry.file.empty() ? "-" : entry.file);
  if (!entry.problem.empty()) AddField(text, "Problem", entry.problem);
  // The form pages appear only when bytes were given; for a file that did not parse, FormPages
  // gives the whole text.
  if (!fileBytes.empty()) text.append("\n").append(FormPages(fileBytes, application.parsed));
  return text;
}
