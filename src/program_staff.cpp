#include "program_staff.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "output/inbox_index.h"
#include "output/staff_listing.h"
#include "terminal/input/locale_charset.h"

namespace {

// Who marks an application seen: the login name, else the user's number.
std::string ReviewerName() {
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_name != nullptr) return entry->pw_name;
  return std::to_string(getuid());
}

int Failed(const std::string& error) {
  std::fprintf(stderr, "kvr-app: %s\n", error.c_str());
  return 1;
}

void Print(const std::string& utf8, StaffCharset charset) {
  const std::string text = InStaffCharset(utf8, charset);
  std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

int RunStaffCommand(const ProgramOptions& options) {
  const StaffCharset charset = StaffCharsetFor(options.terminal.charset, EnvironmentCodeset());
  std::string error;
  if (options.listInbox) {
    const std::string& inbox = options.listDirectory.empty() ? options.inboxDirectory : options.listDirectory;
    const std::vector<InboxEntry> entries = ListInbox(inbox, error);
    if (!error.empty()) return Failed(error);
    Print(InboxTable(entries), charset);
    return 0;
  }
  const std::optional<InboxEntry> entry = ReadInboxEntry(options.inboxDirectory, options.showReference, error);
  if (!entry) return Failed(error);
  std::string bytes;
  if (!entry->file.empty()) bytes = ReadApplicationBytes(entry->file, error);
  Print(ApplicationSheet(*entry, bytes), charset);
  // A reviewer has now seen it; where the folder is not theirs to write,
  // it stays new for one who can.
  MarkReviewSeen(entry->folder, ReviewerName(), std::chrono::system_clock::now());
  return std::fflush(stdout) == 0 ? 0 : 1;
}
