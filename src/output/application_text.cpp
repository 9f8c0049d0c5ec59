/*
 * Builds the application file as code page 437 bytes, with CR LF after every line.
 * ApplicationFileText writes the fixed header, then one boxed block for each form page from 1 to
 * pageCount, then the trailer with the addresses and a date and time line. The fixed UTF-8
 * constants go through AddFixedLine, which converts them. Model text, the stem, addresses and the
 * date line go in through AddLine unchanged. Nothing is shared between calls.
 */
#include "output/application_text.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "output/application_file.h"
#include "platform/cp437.h"

namespace {

// The fixed lines are written here in UTF-8 and go into the file as their
// code page 437 bytes. In the rules the hyphen and the box line alternate.
constexpr std::string_view kHeader[] = {
    " --─-─---∙─--─--─∙─-──--─-∙─--─--∙---─-─--─∙─----─-─--∙-─-─---─∙--─---─∙─--──",
    "",
    "                                ansi is alive",
    "                          ascii, rip and vga, too! ",
    "",
    "                                           ▀▄  ▄▀",
    "   ███    ▄██  ▄██████████▄  ███         ███    ███  ▄████████▄  █████████▄",
    "   ███  ▄██▀   ███      ███  ███         ███    ███  ███    ███  ███    ███",
    "   ███▄██▀     ███      ███  ███         ███    ███  ███▄▄▄▄███  ███▄▄▄▄██▀",
    "   ███▀██▄     ███      ███  ███         ▀██▄  ▄██▀  ███▀▀▀▀███  ███▀▀▀▀██▄",
    "   ███  ▀██▄   ███      ███  ███          ▀██▄▄██▀   ███    ███  ███    ███",
    "   ███    ▀██  ▀██████████▀  █████████▀     ▀██▀     ███    ███  ███    ███",
    "           ▄ ▄▄ ▄▄▄ ▄▄▄▄ ▄▄▄▄▄ ▄▄▄▄▄▄ ▄▄▄▄▄▄▄ ▄▄▄▄▄▄▄▄ ▄▄▄▄▄▄▄▄▄ ▄▄▄▄▄▄▄▄▄▄",
    "",
    "                        ..%  kolvar productions  %..",
    "",
    "                          ·∙⌐ application form ¬∙·",
    "",
};

constexpr std::string_view kBoxTop =
    " ┌-─-─---∙─--─--─∙─-──--─-∙─--─--∙---─-─--─∙─----─-─--∙-─-─---─∙--─---─∙─--─┐";
constexpr std::string_view kBoxBottom =
    " └-─-─∙-─----─-─-∙-─-─-─-∙--─-─---─-∙--─-─--∙─-─--─--─--∙─--─∙--─---─-──∙--─┘";
constexpr std::string_view kClosingRule =
    " --─--─-─--─--─--─--─-─--─-─----─-─--─-─-─---─---─---─-─--─-─--─--─--─-─-─--─";

// Trailer lines 8 to 20, after the line that names the file.
constexpr std::string_view kSampleInstructions[] = {
    "     2. Samples of your artwork. You should provide solid samples in the",
    "        skills you're applying for - something like 5 files for each class.",
    "        Please note that the artwork must show your skills, NOT only in",
    "        doing a certain style of art, but also in creating different stuff",
    "        with the same quality. Please consider that your aproval depends of",
    "        your ability to be creative, and not only of the works you've made.",
    "        Although there's a limit of at least 5 files for samples, there's no",
    "        limit of how much files can be sent in the pack. ;-) Send as much",
    "        files as you wish, IF you think it is necessary.",
    "        ■ If you are applying your board, send your board welcome files,",
    "          some menus, affiliation logos, etc.",
    "  2. Send this ZIP file to KOLVAR PRODUCTIONS, attached (or uuencoded) in an",
    "        e-mail message. This message should be sent to:",
};

// Trailer lines 27 to 35, between the addresses and the footer banner.
constexpr std::string_view kSignOff[] = {
    "",
    "  NOTE that the act of sending this file to us does NOT make you a",
    "  KOLVAR member! You still have to be accepted in the group!",
    "  IF SO, you'll be notified.",
    "",
    "  Thanks for filling in the form and by considering of joining KOLVAR!",
    "",
    "  - Talbrisk",
    "",
};

// Titles longer than this are cut and shorter ones are padded, so the closing bar always lands in
// the same column.
constexpr size_t kTitleWidth = 40;

// Every line of the file ends here, so each one gets CR LF, including the empty ones.
void AddLine(std::string& out, std::string_view cp437) {
  out += cp437;
  out += "\r\n";
}

// Only for the constants in this file, which are kept as UTF-8 text and must become code page 437
// bytes.
void AddFixedLine(std::string& out, std::string_view utf8) { AddLine(out, Utf8ToCp437(utf8)); }

// " | ", the title in 40 columns, 33 blanks and the bar in column 77.
std::string TitleLine(std::string_view title) {
  // Example: "Final Considerations!" (21 characters) gives " | ", the title, 19 blanks of padding,
  // 33 more blanks and the bar. That is 3 + 40 + 33 = 76 characters before '|', so the bar is in
  // column 77.
  std::string line = " | ";
  line += title.substr(0, kTitleWidth);
  line.append(kTitleWidth - std::min(title.size(), kTitleWidth), ' ');
  line.append(33, ' ');
  line += '|';
  return line;
}

// Each box is its top rule, the title line, its bottom rule and a blank line; the page blocks and
// the trailer both open this way.
void AddBox(std::string& out, std::string_view title) {
  AddFixedLine(out, kBoxTop);
  AddLine(out, TitleLine(title));
  AddFixedLine(out, kBoxBottom);
  AddLine(out, "");
}

// Pages and rows are indexed from 1. Each row is a space, then the prompt, then the answer, with
// nothing between prompt and answer; the inbox index reads answers back by matching this exact
// layout.
void AddPageBlock(std::string& out, const FormModel& model, int page) {
  AddBox(out, model.title[page]);
  for (int row = 1; row <= kFormRows; ++row) AddLine(out, " " + model.prompt[page][row] + model.answer[page][row]);
  AddLine(out, "");
}

// The stem gives the file's name as "<stem>-kvr.app" in the instructions. Each address goes on its
// own line, indented by 8 blanks.
void AddTrailer(std::string& out, const std::string& stem, const GroupDetails& group,
                std::chrono::system_clock::time_point now) {
  AddBox(out, "Final Considerations!");
  AddLine(out, "  Now, you've got to:");
  AddLine(out, "  1. Create a .ZIP (or ARJ) file. This ZIP file should contain:");
  AddLine(out, "     1. This text file (" + stem + "-kvr.app)");
  // These lines hold a character outside ASCII, so they need the conversion.
  for (std::string_view line : kSampleInstructions) AddFixedLine(out, line);
  AddLine(out, "");
  AddLine(out, std::string(8, ' ') + group.submissionAddress + " (preferred)");
  AddLine(out, "");
  AddLine(out, "        If you have some problem, send message to:");
  AddLine(out, std::string(8, ' ') + group.firstContactAddress + " or to");
  AddLine(out, std::string(8, ' ') + group.secondContactAddress);
  // The sign-off is plain ASCII, so its lines go in without conversion.
  for (std::string_view line : kSignOff) AddLine(out, line);
  AddLine(out, " ");
  AddLine(out, DateTimeLine(now));
  AddFixedLine(out, kClosingRule);
}

}  // namespace

// Header, pages, trailer, in that order. A model with pageCount 0 yields only the header and the
// trailer.
std::string ApplicationFileText(const FormModel& model, const std::string& stem, const GroupDetails& group,
                                std::chrono::system_clock::time_point now) {
  std::string out;
  for (std::string_view line : kHeader) AddFixedLine(out, line);
  for (int page = 1; page <= model.pageCount; ++page) AddPageBlock(out, model, page);
  AddTrailer(out, stem, group, now);
  return out;
}

// The line is 77 characters: " Date: " and 10 for the date make 17, then 46 blanks, then "Time: "
// and 8, so the 96-byte buffer is never filled.
std::string DateTimeLine(std::chrono::system_clock::time_point now) {
  // One rounded instant gives both the date and the time, so 23:59:59.6
  // reads as the next day at 00:00:00, never as 24:00:00 or a mixed stamp.
  const auto rounded = std::chrono::floor<std::chrono::seconds>(now + std::chrono::milliseconds(500));
  // localtime_r breaks the rounded second down in the process's local time zone; tm_mon counts
  // from 0 and tm_year from 1900, hence the +1 and +1900 below.
  const std::time_t seconds = std::chrono::system_clock::to_time_t(rounded);
  std::tm local{};
  localtime_r(&seconds, &local);
  char line[96];
  std::snprintf(line, sizeof line, " Date: %02d-%02d-%04d%46sTime: %02d:%02d:%02d", local.tm_mon + 1,
                local.tm_mday, local.tm_year + 1900, "", local.tm_hour, local.tm_min, local.tm_sec);
  return line;
}
