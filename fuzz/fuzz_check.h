// What a fuzz target does when a parser breaks a rule it promises: say
// which rule and on what, then abort, so that libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

inline void Require(bool holds, const char* rule, std::string_view detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "broken rule: %s\n", rule);
  if (!detail.empty()) {
    std::fprintf(stderr, "  at:");
    for (const char c : detail) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
  }
  std::abort();
}
