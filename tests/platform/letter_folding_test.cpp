// One folding table for every front: the terminal takes typed UTF-8 from
// its link, the browser's page sends it as TEXT, and both type the same
// keys and ring for the same characters.
#include "platform/letter_folding.h"

#include <gtest/gtest.h>

#include "terminal/input/key_decoder.h"
#include "web/typed_text.h"
#include "web/wire.h"

namespace {

using K = std::vector<std::string>;

struct FoldCase {
  const char* typed;  // UTF-8, as the terminal or the page sends it
  const char* field;  // code page 437, as the field gets it
  bool bell;          // a character with no form at all came
};

// The field a list of one-byte keys types.
std::string Field(const K& keys) {
  std::string field;
  for (const std::string& key : keys) {
    EXPECT_EQ(key.size(), 1u);
    field += key;
  }
  return field;
}

// A TEXT message of these bytes.
std::string Text(std::string_view bytes) {
  std::string message(1, static_cast<char>(wire::kText));
  message.append(bytes);
  return message;
}

TEST(Folding, TheSameTableDrivesTheTerminalAndTheWebPlatform) {
  const FoldCase cases[] = {
      {"São Paulo", "Sao Paulo", false},
      {"Ação", "A\x87" "ao", false},             // ç is code page 437's, ã is not
      {"Łódź", "L\xA2" "dz", false},             // ó kept
      {"Gdańsk Kraków", "Gdansk Krak\xA2w", false},
      {"Őrség Şişli Žižkov", "Ors\x82g Sisli Zizkov", false},
      {"Mäkelä Straße", "M\x84kel\x84 Stra\xE1" "e", false},  // ä and ß are code page 437's
      {"Nguyễn", "Nguyn", true},                 // beyond the letters folded: no form
      {"ǖ ǻ", "\x81 \x86", false},               // marks taken off until code page 437 has it
      {"œuvre Ĳssel", "oeuvre IJssel", false},  // ligatures spelt out
      {"Þór Đurić Ørsted", "Th\xA2r Duric Orsted", false},
      {"O’Brien – “K”", "O'Brien - \"K\"", false},
      {"½ ° ± ²", "\xAB \xF8 \xF1 \xFD", false},  // code page 437's own signs
      {"日本", "", true},
      {"a€b", "ab", true},
  };
  for (const FoldCase& c : cases) {
    SCOPED_TRACE(c.typed);
    KeyDecoder decoder;
    K keys;
    DecodeKeyBytes(decoder, c.typed, 0, keys);
    EXPECT_EQ(Field(keys), c.field);
    EXPECT_EQ(decoder.bellWanted, c.bell);

    const std::optional<TypedText> web = TypeText(Text(c.typed));
    ASSERT_TRUE(web.has_value());
    EXPECT_EQ(Field(web->keys), c.field);
    EXPECT_EQ(web->bell, c.bell);
  }
}

TEST(Folding, TextFromThePageTypesNoControlKeyAndMustBeWellFormed) {
  const std::optional<TypedText> controls = TypeText(Text("a\r\x1b\tb\x7f"));
  ASSERT_TRUE(controls.has_value());
  EXPECT_EQ(controls->keys, (K{"a", "b"}));
  EXPECT_FALSE(controls->bell);

  const std::string longest = Text(std::string(wire::kMaxKeysMessage - 1, 'x'));
  ASSERT_TRUE(TypeText(longest).has_value());
  EXPECT_EQ(TypeText(longest)->keys.size(), wire::kMaxKeysMessage - 1);
  // Empty, oversized, another type, bytes that are no UTF-8, a character
  // cut short, an overlong form, a surrogate.
  for (const std::string& malformed : {Text(""), Text(longest.substr(1) + "x"), std::string("\x01" "abc"), Text("a\xff"),
                                       Text("a\xc3"), Text("\xc0\xaf"), Text("\xed\xa0\x80")}) {
    EXPECT_FALSE(TypeText(malformed).has_value()) << testing::PrintToString(malformed);
  }
}

}  // namespace
