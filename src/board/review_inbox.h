// The board's view of the inbox (output/inbox_index.h): the list's rows,
// one application with its answers and samples, the reviewers' decision
// and the mark that it was seen, all kept in the application's folder.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/review_pages.h"

// Every application, in arrival order; the fault in one line in error.
std::vector<ReviewListRow> ReviewListRows(const std::string& inbox, std::string& error);

// One application, or nothing where the reference names none.
std::optional<ReviewApplicationView> ReviewApplication(const std::string& inbox, std::string_view reference);

// A file to send: its name and bytes.
struct ReviewFile {
  std::string name;
  std::string bytes;
};

// The application file, or nothing.
std::optional<ReviewFile> ReviewApplicationFile(const std::string& inbox, std::string_view reference);

// The index'th sample, in the order ReviewApplication lists them, or nothing.
std::optional<ReviewFile> ReviewSampleFile(const std::string& inbox, std::string_view reference, size_t index);

// Stores the decision (accepted or declined) with its note, by who at now;
// returns the fault in one line, or an empty text.
std::string StoreReviewDecision(const std::string& inbox, std::string_view reference, std::string_view decision,
                                std::string_view note, std::string_view who, std::time_t now);

// Marks a new application seen by who.
void MarkApplicationSeen(const std::string& inbox, std::string_view reference, std::string_view who, std::time_t now);
