/*
 * Builds the review board's data from the inbox index: list rows, the full view of one
 * application, its files for download, and the reviewers' decisions and seen marks. Each public
 * function first looks the application up by its reference through Entry, which drops the index's
 * error text. When no application is found, the function gives nothing, a fault text, or does
 * nothing. Samples are listed and read through review_files, so the order shown here is the order
 * ReviewSampleFile's index refers to.
 */
#include "board/review_inbox.h"

#include <chrono>
#include <ctime>

#include "board/review_files.h"
#include "board/sample_reply.h"
#include "output/inbox_index.h"
#include "output/review_state.h"
#include "platform/cp437.h"

namespace {

// Enough of a sample's bytes to prove an image's type.
constexpr size_t kSampleHeadBytes = 16;

// The result is UTC to the minute as year-month-day hours:minutes; its 16 characters fit the
// 32-byte buffer.
std::string UtcText(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
  return text;
}

std::string KindText(const ApplicationSummary& application) {
  // Other kinds use their word alone. An artist lists the chosen classes in fixed order, so ANSI
  // and RIP give "artist (ANSI, RIP)" and none gives "artist".
  if (application.kind != ApplicationKind::kArtist) return ApplicationKindWord(application.kind);
  std::string classes;
  const auto add = [&classes](bool chosen, const char* name) {
    if (chosen) classes += (classes.empty() ? "" : ", ") + std::string(name);
  };
  const ArtClassFlags& flags = application.artClasses;
  add(flags.ansi != 0, "ANSI");
  add(flags.ascii != 0, "ASCII");
  add(flags.rip != 0, "RIP");
  add(flags.vga != 0, "VGA");
  return classes.empty() ? std::string("artist") : "artist (" + classes + ")";
}

ReviewListRow RowOf(const InboxEntry& entry) {
  ReviewListRow row;
  row.reference = entry.reference;
  row.time = UtcText(entry.arrival);
  row.kind = KindText(entry.application);
  row.handle = entry.application.handle;
  row.abbreviation = entry.application.abbreviation;
  row.realName = entry.application.realName;
  row.email = entry.application.email;
  row.samples = entry.samples;
  row.state = ReviewStateWord(entry.review.state);
  return row;
}

// The file's text as UTF-8, its CR LF line ends as line ends.
std::string AnswersText(std::string_view cp437) {
  std::string text;
  while (!cp437.empty()) {
    const size_t end = cp437.find('\n');
    std::string_view line = cp437.substr(0, end);
    // Each line is converted without its CR, so "a\r\nb" becomes "a", a newline and "b", and a
    // final CR LF leaves only a trailing newline.
    if (line.ends_with('\r')) line.remove_suffix(1);
    text += Cp437ToUtf8(line);
    if (end == std::string_view::npos) break;
    text += '\n';
    cp437.remove_prefix(end + 1);
  }
  return text;
}

// This is everything after the last slash, or the whole path when there is no slash, since npos +
// 1 wraps to 0.
std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

std::optional<InboxEntry> Entry(const std::string& inbox, std::string_view reference) {
  std::string error;
  return ReadInboxEntry(inbox, std::string(reference), error);
}

}  // namespace

std::vector<ReviewListRow> ReviewListRows(const std::string& inbox, std::string& error) {
  std::vector<ReviewListRow> rows;
  for (const InboxEntry& entry : ListInbox(inbox, error)) rows.push_back(RowOf(entry));
  return rows;
}

std::optional<ReviewApplicationView> ReviewApplication(const std::string& inbox, std::string_view reference) {
  const std::optional<InboxEntry> entry = Entry(inbox, reference);
  if (!entry) return std::nullopt;
  ReviewApplicationView view;
  view.row = RowOf(*entry);
  if (!entry->file.empty()) {
    std::string error;
    view.fileName = FileName(entry->file);
    view.answers = AnswersText(ReadApplicationBytes(entry->file, error));
  }
  for (const SampleFile& sample : SampleFiles(entry->folder)) {
    // Only the first 16 bytes are read to choose how the sample is shown; a sample that cannot be
    // read is judged on an empty head.
    const std::string head = SampleBytes(entry->folder, sample.name, kSampleHeadBytes).value_or(std::string());
    view.samples.push_back({sample.name, sample.size, SampleViewOf(sample.name, head)});
  }
  // The last decision taken; a later "seen" does not hide it.
  for (const ReviewStep& step : entry->review.history) {
    // Steps in other states are passed over. When the history has neither of these two, the
    // decision stays empty, which the page shows as no decision yet.
    if (step.state == ReviewState::kAccepted || step.state == ReviewState::kDeclined) {
      view.decision = {ReviewStateWord(step.state), step.note, step.by, UtcText(step.at) + " UTC"};
    }
  }
  return view;
}

std::optional<ReviewFile> ReviewApplicationFile(const std::string& inbox, std::string_view reference) {
  const std::optional<InboxEntry> entry = Entry(inbox, reference);
  if (!entry || entry->file.empty()) return std::nullopt;
  std::string error;
  std::string bytes = ReadApplicationBytes(entry->file, error);
  // A read error gives nothing rather than a partial file.
  if (!error.empty()) return std::nullopt;
  return ReviewFile{FileName(entry->file), std::move(bytes)};
}

std::optional<ReviewFile> ReviewSampleFile(const std::string& inbox, std::string_view reference, size_t index) {
  const std::optional<InboxEntry> entry = Entry(inbox, reference);
  if (!entry) return std::nullopt;
  // The samples are listed again on each request, so an index names the same file only while the
  // folder is unchanged.
  const std::vector<SampleFile> samples = SampleFiles(entry->folder);
  if (index >= samples.size()) return std::nullopt;
  std::optional<std::string> bytes = SampleBytes(entry->folder, samples[index].name);
  if (!bytes) return std::nullopt;
  const std::string& name = samples[index].name;
  // Only the last path segment is offered as the download name.
  return ReviewFile{name.substr(name.find_last_of('/') + 1), std::move(*bytes)};
}

std::string StoreReviewDecision(const std::string& inbox, std::string_view reference, std::string_view decision,
                                std::string_view note, std::string_view who, std::time_t now) {
  const std::optional<InboxEntry> entry = Entry(inbox, reference);
  const std::optional<ReviewState> state = ReviewStateNamed(decision);
  // An unknown reference and an unrecognised decision word give the same fault text.
  if (!entry || !state) return "no application " + std::string(reference);
  ReviewStep step;
  step.state = *state;
  step.by = who;
  step.at = std::chrono::system_clock::from_time_t(now);
  step.note = note;
  // The stored step's fault text, empty on success, is passed straight back.
  return WriteReviewStep(entry->folder, step);
}

void MarkApplicationSeen(const std::string& inbox, std::string_view reference, std::string_view who, std::time_t now) {
  if (const std::optional<InboxEntry> entry = Entry(inbox, reference)) {
    MarkReviewSeen(entry->folder, std::string(who), std::chrono::system_clock::from_time_t(now));
  }
}
