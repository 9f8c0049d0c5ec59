/*
 * Turns the UTF-8 after a TEXT message's type byte into one-byte key strings, folding each
 * character to code page 437 and setting the bell for characters with no fold.
 */
#include "web/typed_text.h"

#include "platform/cp437.h"
#include "platform/letter_folding.h"
#include "web/wire.h"

std::optional<TypedText> TypeText(std::string_view message) {
  if (message.size() < 2 || message.size() > wire::kMaxKeysMessage || static_cast<uint8_t>(message[0]) != wire::kText) {
    return std::nullopt;
  }
  TypedText typed;
  for (std::string_view rest = message.substr(1); !rest.empty();) {
    const Utf8Character character = NextUtf8Character(rest);
    // One malformed character voids the whole message rather than being skipped.
    if (character.length == 0 || character.codePoint < 0) return std::nullopt;
    rest.remove_prefix(character.length);
    const auto codePoint = static_cast<char32_t>(character.codePoint);
    if (codePoint < 0x20 || codePoint == 0x7F) continue;  // typed text never presses a key
    const std::string folded = FoldToCp437(codePoint);
    if (folded.empty()) typed.bell = true;
    for (const char byte : folded) typed.keys.emplace_back(1, byte);
  }
  return typed;
}
