// The token a page keeps to come back to its session after a reload, a
// reopened tab or a dropped connection: 32 random bytes from the kernel
// (through libsodium), as 64 lower-case hex digits. The session's process
// holds the token and sends it to the page; the server keeps only its hash,
// which it compares in constant time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr size_t kSessionTokenLength = 64;

// The page offers these in Sec-WebSocket-Protocol (never in the URL, whose
// query logs keep): "kvr" says it can come back to its session, and
// "kvr.<token>" names the session it comes back to. The answer names "kvr".
inline constexpr std::string_view kPageProtocol = "kvr";
inline constexpr std::string_view kTokenProtocolPrefix = "kvr.";

using SessionTokenHash = std::array<uint8_t, 32>;

// A new token; empty when the kernel gives no randomness.
std::string NewSessionToken();
// Inline, so that the wire's parser needs nothing more to link.
inline bool WellFormedSessionToken(std::string_view token) {
  if (token.size() != kSessionTokenLength) return false;
  for (const char c : token) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}
SessionTokenHash HashSessionToken(std::string_view token);
bool SameSessionTokenHash(const SessionTokenHash& a, const SessionTokenHash& b);

// What a Sec-WebSocket-Protocol header offers.
struct OfferedProtocols {
  bool page = false;  // "kvr"
  std::string token;  // the token of "kvr.<token>" when well formed; else empty
};
OfferedProtocols ReadOfferedProtocols(std::string_view header);
