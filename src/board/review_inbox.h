// The board's view of the inbox: the list's rows, one application with its
// answers and samples, the reviewers' decision and the mark that it was
// seen, all kept in the application's folder.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/review_pages.h"

// A reference names a folder of the inbox: letters, digits and '-' only,
// so no address can reach outside it.
bool ValidReference(std::string_view reference);

// Every application, in arrival order.
std::vector<ReviewListRow> ReviewListRows(const std::string& inbox);

// One application, or nothing where the reference names none.
std::optional<ReviewApplicationView> ReviewApplication(const std::string& inbox, std::string_view reference);

// The application file's name and bytes, or nothing.
struct ReviewFile {
  std::string name;
  std::string bytes;
};
std::optional<ReviewFile> ReviewApplicationFile(const std::string& inbox, std::string_view reference);

// The index'th sample (in the order ReviewApplication lists them), or nothing.
std::optional<ReviewFile> ReviewSampleFile(const std::string& inbox, std::string_view reference, size_t index);

// Stores the decision; returns the fault in one line, or an empty text.
std::string StoreReviewDecision(const std::string& inbox, std::string_view reference, std::string_view decision,
                                std::string_view note, std::string_view who, std::time_t now);

// Marks a new application seen by who.
void MarkReviewSeen(const std::string& inbox, std::string_view reference, std::string_view who, std::time_t now);
