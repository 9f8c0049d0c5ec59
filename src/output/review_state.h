// The reviewers' state of one application, kept in its folder as
// review.toml: the state now, and every step that led to it with who took
// it, when, and the note. The file is replaced whole or not at all.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ReviewState { kNew, kSeen, kAccepted, kDeclined };

// "new", "seen", "accepted", "declined".
const char* ReviewStateWord(ReviewState state);
std::optional<ReviewState> ReviewStateNamed(std::string_view word);

// The file's name in the application's folder.
inline constexpr std::string_view kReviewFileName = "review.toml";

struct ReviewStep {
  ReviewState state = ReviewState::kNew;
  std::string by;    // the reviewer's name
  std::chrono::system_clock::time_point at;
  std::string note;  // UTF-8, may span lines
};

struct ReviewRecord {
  ReviewState state = ReviewState::kNew;  // the last step's, or kNew
  std::vector<ReviewStep> history;        // oldest first
  std::string fault;                      // the file is there but cannot be read; empty if none
};

// The record in folder; a folder without the file is new.
ReviewRecord ReadReview(const std::string& folder);

// Adds a step to the folder's record and writes it whole under a temporary
// name renamed over the old: 0600, or 0640 and the folder's group where the
// folder is group-readable. Returns the fault in one line, or an empty text.
std::string WriteReviewStep(const std::string& folder, const ReviewStep& step);

// Marks a new application seen by by; one already seen or decided is left
// as it is. Returns the fault in one line, or an empty text.
std::string MarkReviewSeen(const std::string& folder, const std::string& by,
                           std::chrono::system_clock::time_point now);

// The review file's text for a record, and a record from a text; path
// only names the file in a fault.
std::string ReviewText(const ReviewRecord& record);
ReviewRecord ParseReviewText(std::string_view text, const std::string& path);
