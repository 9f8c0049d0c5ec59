// The review board's pages, drawn on the server as HTML: every value from
// outside escaped, no script but the board's own files, no inline style
// but the board's stylesheet.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One row of the list, as the page shows it.
struct ReviewListRow {
  std::string reference;     // the application's folder: its address on the board
  std::string time;          // when it arrived, UTC
  std::string kind;          // "artist (ANSI, ASCII)" or "board"
  std::string handle;
  std::string abbreviation;
  std::string realName;
  std::string email;
  int samples = 0;
  std::string state;         // new, seen, accepted, declined
};

// How a sample is shown.
enum class SampleView { kArt, kImage, kDownload };

struct ReviewSampleRow {
  std::string name;  // as stored; shown escaped, never in an address
  long long size = 0;
  SampleView view = SampleView::kDownload;
};

struct ReviewDecisionView {
  std::string decision;  // accepted or declined; empty: none yet
  std::string note;
  std::string who;
  std::string when;
};

struct ReviewApplicationView {
  ReviewListRow row;
  std::string fileName;  // the application file's name, for its download
  std::string answers;   // the file as UTF-8 text
  std::vector<ReviewSampleRow> samples;
  ReviewDecisionView decision;
};

// What every page of a logged-in reviewer carries: the name and the token
// each of its forms sends.
struct ReviewPageFrame {
  std::string reviewer;
  std::string csrfToken;
};

// The states the list may be filtered by, "" meaning all.
bool KnownReviewState(std::string_view state);

std::string LoginPage(std::string_view loginToken, std::string_view name, std::string_view message);
std::string ListPage(const ReviewPageFrame& frame, const std::vector<ReviewListRow>& rows, std::string_view filter);
std::string ApplicationPage(const ReviewPageFrame& frame, const ReviewApplicationView& view, std::string_view message);
// A short page for a refusal or a fault ("Not found").
std::string MessagePage(std::string_view title, std::string_view text);

// The list's page, in pieces, so that a long list goes out as it is made.
std::string ListPageHead(const ReviewPageFrame& frame, std::string_view filter, size_t count);
std::string ListPageRow(const ReviewListRow& row);
std::string ListPageFoot();
