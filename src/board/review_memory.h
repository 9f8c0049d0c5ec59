// What the review board remembers between requests, each answered in a
// process of its own: the reviewers' sessions and the failed logins. It
// lives in memory the server maps before it forks and shares with every
// request's process, behind one lock; nothing of it touches the disk, so
// a restarted server asks every reviewer to log in again. A session is
// known by the hash of its id alone, so the memory never holds a key to one.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

struct ReviewMemory;  // in shared memory; made by MapReviewMemory

// A session ends after a day without a request.
constexpr std::time_t kReviewSessionIdleSeconds = 24 * 60 * 60;
// Failed logins: past these in the window, a name or an address is told to
// wait until the window that began with its first failure is over.
constexpr int kMaxFailedLoginsPerName = 5;
constexpr int kMaxFailedLoginsPerAddress = 10;
constexpr std::time_t kFailedLoginWindowSeconds = 15 * 60;

// Maps the memory, shared with the processes forked after; nullptr when
// it cannot be had.
ReviewMemory* MapReviewMemory();

struct ReviewerSession {
  std::string name;
  std::string csrfToken;  // 64 hex digits, sent with every change
};

struct NewReviewerSession {
  std::string id;  // 64 hex digits, the cookie's value
  ReviewerSession session;
};

// A new session for name at now; the oldest is dropped when all are taken.
NewReviewerSession StartReviewerSession(ReviewMemory& memory, std::string_view name, std::time_t now);

// The live session of the cookie's id, its idle time begun afresh; nothing
// for an unknown, malformed or expired id.
std::optional<ReviewerSession> FindReviewerSession(ReviewMemory& memory, std::string_view id, std::time_t now);

void EndReviewerSession(ReviewMemory& memory, std::string_view id);

// Every session of name (its account was removed or it logged out everywhere).
void EndSessionsOf(ReviewMemory& memory, std::string_view name);

// Seconds until a login for name from address may be tried, or 0 now.
std::time_t LoginWait(ReviewMemory& memory, std::string_view address, std::string_view name, std::time_t now);

// Counts a failed login against both the name and the address.
void CountFailedLogin(ReviewMemory& memory, std::string_view address, std::string_view name, std::time_t now);

// A good login forgives the name's failures (not the address's).
void ForgiveFailedLogins(ReviewMemory& memory, std::string_view name, std::time_t now);

// 32 random bytes in hex.
std::string RandomToken();

// Whether two tokens are equal, in time that does not tell where they differ.
bool SameToken(std::string_view a, std::string_view b);
