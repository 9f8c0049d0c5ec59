/*
 * Makes session tokens and checks them with libsodium, and reads the token a page offers among its
 * WebSocket subprotocols.
 */
#include "web/session_token.h"

#include <sodium.h>

std::string NewSessionToken() {
  // An empty string when libsodium cannot start.
  if (sodium_init() < 0) return {};
  std::array<uint8_t, kSessionTokenLength / 2> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  std::string token(kSessionTokenLength, '0');
  // Each random byte becomes two hex digits, so kSessionTokenLength / 2 bytes fill the token
  // exactly; the extra byte in the size is for the terminating NUL.
  sodium_bin2hex(token.data(), token.size() + 1, bytes.data(), bytes.size());
  sodium_memzero(bytes.data(), bytes.size());
  return token;
}

SessionTokenHash HashSessionToken(std::string_view token) {
  SessionTokenHash hash{};
  // An unkeyed generic hash the size of SessionTokenHash, so token hashes can be kept and compared
  // without the tokens themselves.
  crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                     nullptr, 0);
  return hash;
}

bool SameSessionTokenHash(const SessionTokenHash& a, const SessionTokenHash& b) {
  // sodium_memcmp takes the same time wherever the bytes differ.
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Splits the header on commas and trims blanks and tabs from each item. If more than one item
// carries a well-formed token, the last one wins.
OfferedProtocols ReadOfferedProtocols(std::string_view header) {
  OfferedProtocols offered;
  while (!header.empty()) {
    const size_t comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (item == kPageProtocol) offered.page = true;
    if (item.starts_with(kTokenProtocolPrefix) && WellFormedSessionToken(item.substr(kTokenProtocolPrefix.size()))) {
      offered.token = std::string(item.substr(kTokenProtocolPrefix.size()));
    }
  }
  return offered;
}
