// TEXT from the page: typed characters, taken as a terminal takes typed
// UTF-8, through the one folding table every front uses.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TypedText {
  std::vector<std::string> keys;  // in the key table's form, one byte each
  bool bell = false;              // a character had no form at all
};

// The keys a TEXT message types: each character in code page 437, folded
// to its nearest form where it has none (a fold of several letters types
// each); control characters are dropped. Nothing when the message is not a
// well-formed TEXT (wrong type, empty, oversized, malformed UTF-8).
std::optional<TypedText> TypeText(std::string_view message);
