// The keys that open an application's samples folder for uploads: a token
// for the browser that stored the application, and a short one-time code
// for an applicant who applied over ssh or a door, typed by hand into any
// browser and exchanged there for a token. Both are random from libsodium
// and are kept only as hashes with their expiry and the application's
// reference, one file each, under kSampleKeysFolder in the inbox.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kSampleKeysFolder = ".sample-keys";
inline constexpr std::chrono::hours kSampleKeyLifetime{7 * 24};
// Code attempts that failed from one address within an hour, past which
// that address is refused until the hour has passed.
inline constexpr int kMaxFailedCodeTries = 10;

// Where the keys live: the inbox, and its group where it has one.
struct SampleKeyPlace {
  std::string inbox;
  std::optional<gid_t> group;
};

// A new token (43 characters of base64url) for the application whose
// folder is named reference, valid until expiry; empty when it could not be
// kept.
std::string NewSampleToken(const SampleKeyPlace& place, const std::string& reference,
                           std::chrono::system_clock::time_point expiry);
// A new one-time code ("K7Q4-M2XD") for the application, valid for
// kSampleKeyLifetime from now; empty when it could not be kept.
std::string NewSampleCode(const SampleKeyPlace& place, const std::string& reference,
                          std::chrono::system_clock::time_point now);

struct SampleGrant {
  std::string reference;
  std::chrono::system_clock::time_point expiry;
};

// The application a token opens now, or nothing (unknown or expired).
std::optional<SampleGrant> TokenGrant(const SampleKeyPlace& place, std::string_view token,
                                      std::chrono::system_clock::time_point now);
// The application a typed code opens, spending the code; or nothing. The
// code is read as people type it: any case, with or without its dash and spaces.
std::optional<SampleGrant> SpendSampleCode(const SampleKeyPlace& place, std::string_view typed,
                                           std::chrono::system_clock::time_point now);

// Whether an address may try a code now; a failed try is counted.
bool MayTryCode(const SampleKeyPlace& place, const std::string& from, std::chrono::system_clock::time_point now);
void CountFailedCode(const SampleKeyPlace& place, const std::string& from, std::chrono::system_clock::time_point now);

// The code's letters: no 0/O, 1/I/L, 2/Z, 5/S or 8/B to mistake for another.
inline constexpr std::string_view kCodeLetters = "ACDEFGHJKMNPQRTUVWXY34679";
