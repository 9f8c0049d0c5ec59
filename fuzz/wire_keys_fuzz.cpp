// The page's KEYS, TEXT and TAP messages as the server reads them.
//
// Beyond "no crash": a message is taken exactly when it is a KEYS message of
// 2 to 1,024 bytes whose keys are whole; every key taken is in the key
// table's form; and the keys taken make the same message again. A TEXT
// message is taken only with its type and size, and types only printable
// code page 437 bytes, never a control key. A TAP is taken exactly when it
// is three bytes naming a cell on the screen, makes the same message again,
// and no message is taken as both.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "web/typed_text.h"
#include "web/wire.h"

namespace {

bool InKeyTableForm(const std::string& key) {
  if (key.size() == 1) return key[0] != '\0';
  return key.size() == 2 && key[0] == '\0';
}

// A zero as the last byte is a key without its scan code.
bool KeysWhole(std::string_view keys) {
  size_t at = 0;
  while (at < keys.size()) at += keys[at] == '\0' ? 2 : 1;
  return at == keys.size();
}

void CheckTap(std::string_view message) {
  const auto cell = wire::DecodeTap(message);
  const auto byte = [&](size_t at) { return static_cast<uint8_t>(message[at]); };
  const bool wellFormed = message.size() == 3 && byte(0) == wire::kTap && byte(1) >= 1 && byte(1) <= kScreenRows &&
                          byte(2) >= 1 && byte(2) <= kScreenColumns;
  Require(cell.has_value() == wellFormed, "a TAP is taken exactly when it names a cell on the screen", message);
  if (!cell) return;
  Require(!wire::DecodeKeys(message).has_value(), "no message is both a TAP and KEYS", message);
  Require(wire::EncodeTap(*cell) == message, "the cell makes the same message again", message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view message(reinterpret_cast<const char*>(data), size);
  CheckTap(message);
  const auto keys = wire::DecodeKeys(message);
  const bool wellFormed = size >= 2 && size <= wire::kMaxKeysMessage &&
                          static_cast<uint8_t>(message[0]) == wire::kKeys && KeysWhole(message.substr(1));
  Require(keys.has_value() == wellFormed, "a KEYS message is taken exactly when it is well formed", message);
  if (const auto typed = TypeText(message)) {
    Require(size >= 2 && size <= wire::kMaxKeysMessage && static_cast<uint8_t>(message[0]) == wire::kText,
            "a TEXT message is taken only with its type and size", message);
    for (const std::string& key : typed->keys) {
      Require(key.size() == 1 && static_cast<uint8_t>(key[0]) >= 0x20, "TEXT types no control key", key);
    }
  }
  if (!keys) return 0;
  Require(size <= wire::kMaxKeysMessage, "no message past the size cap is taken");
  Require(!keys->empty(), "a message taken holds a key");
  for (const std::string& key : *keys) Require(InKeyTableForm(key), "a key is in the key table's form", key);
  Require(wire::EncodeKeys(*keys) == message, "the keys make the same message again", message);
  return 0;
}
