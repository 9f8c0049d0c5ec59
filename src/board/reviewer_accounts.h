// The reviewers' accounts: one line a reviewer, "name:hash", the hash
// Argon2id's own string (libsodium's crypto_pwhash_str), so no password is
// kept anywhere. The file is private to the program's user and is always
// replaced whole: a new file beside it, renamed over it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ReviewerAccount {
  std::string name;
  std::string hash;
};

// Limits on what a reviewer types.
constexpr size_t kMaxReviewerName = 32;
constexpr size_t kMinPassword = 10;
constexpr size_t kMaxPassword = 1024;

// A name is 1-32 of a-z, 0-9, '.', '-' and '_', starting with a letter or digit.
bool ValidReviewerName(std::string_view name);

// What is wrong with a new password, or an empty text.
std::string PasswordFault(std::string_view password);

// The accounts in the file at path; a file that does not exist holds none.
// On a fault (unreadable, open to other users, a malformed line) returns
// nullopt with one line in error.
std::optional<std::vector<ReviewerAccount>> ReadReviewerAccounts(const std::string& path, std::string& error);

// Replaces the file with accounts, mode 0600; run as root it gives the
// file to its directory's owner, the account the service runs as. Returns
// the fault in one line, or an empty text; on a fault the old file stays.
std::string WriteReviewerAccounts(const std::string& path, const std::vector<ReviewerAccount>& accounts);

// The Argon2id string for password (libsodium's interactive limits), or an
// empty text when the memory for it cannot be had.
std::string HashReviewerPassword(std::string_view password);

// Whether name's password is password. An unknown name costs the same
// time as a known one, so that a login does not tell which names exist.
bool ReviewerPasswordMatches(const std::vector<ReviewerAccount>& accounts, std::string_view name,
                             std::string_view password);

// The file beside the inbox: <the inbox's parent>/reviewers.
std::string DefaultReviewerAccountsPath(const std::string& inbox);
