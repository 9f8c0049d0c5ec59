// The review board under /review/: the group's reviewers log in, read the
// list of applications, open one, see its answers and samples, and record
// a decision with a note. Every request is answered in a process of its
// own; what lasts between them is in the inbox, the accounts file and the
// shared ReviewMemory.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/review_memory.h"
#include "web/http_route.h"

inline constexpr std::string_view kReviewPrefix = "/review/";

struct ReviewBoardSetting {
  std::string inbox;         // the inbox's directory, absolute
  std::string accountsFile;  // the reviewers' accounts, absolute
  bool secureCookies = false;  // public_url is https: cookies only over TLS
  ReviewMemory* memory = nullptr;
};

// What the board needs of a request: its head, and a body of at most
// kMaxReviewBody bytes (a longer one is refused before it is read).
struct ReviewRequest {
  std::string method;  // GET, HEAD, POST
  std::string target;  // path and query, as sent
  std::string host;
  std::string origin;  // the Origin header; empty where none was sent
  std::string cookie;  // the Cookie header
  std::string contentType;
  std::string from;    // the browser's address
  std::string body;
};

inline constexpr size_t kMaxReviewBody = 16 * 1024;
// A note may say this much.
inline constexpr size_t kMaxReviewNote = 2000;

struct ReviewReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // besides the security headers every reply has
  std::string body;
};

// The answer to one request at now.
ReviewReply AnswerReviewRequest(const ReviewBoardSetting& setting, const ReviewRequest& request, std::time_t now);

// The board as the server's route for /review and every path under it.
HttpRoute ReviewBoardRoute(const ReviewBoardSetting& setting);
