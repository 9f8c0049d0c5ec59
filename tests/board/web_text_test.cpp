/*
 * Tests the web text helpers: HTML escaping, replacing invalid UTF-8, reading form bodies and
 * cookies, and percent coding.
 */
#include "board/web_text.h"

#include <gtest/gtest.h>

namespace {

TEST(WebText, EscapesEveryCharacterThatCouldLeaveTextOrAnAttribute) {
  // All five of < > & ' " are escaped, and an existing entity is escaped again.
  EXPECT_EQ(EscapeHtml("<img src=x onerror='a(\"b\")'>&amp;"),
            "&lt;img src=x onerror=&#39;a(&quot;b&quot;)&#39;&gt;&amp;amp;");
  struct Case {
    std::string bytes;
    std::string text;
  };
  // NUL and ESC each become one replacement character while tab and newline stay. Each byte of the
  // two ill-formed sequences gets its own replacement character.
  const Case cases[] = {
      {"Ana\xC3\xAFs", "Ana\xC3\xAFs"},
      {std::string("a\0b", 3), "a\xEF\xBF\xBD" "b"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // an overlong '/'
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"tab\tline\n\x1B[31m", "tab\tline\n\xEF\xBF\xBD[31m"},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidUtf8(c.bytes), c.text);
}

TEST(WebText, ReadsFormsCookiesAndEscapes) {
  const auto fields = FormFields("name=ana&password=a%26b+c%3D&csrf=&name=bo");
  ASSERT_TRUE(fields);
  // The later of two same-named fields wins, and one bad escape refuses the whole form.
  EXPECT_EQ(fields->at("name"), "bo");
  EXPECT_EQ(fields->at("password"), "a&b c=");
  EXPECT_EQ(fields->at("csrf"), "");
  EXPECT_FALSE(FormFields("a=%zz"));
  EXPECT_FALSE(FormFields("a=%4"));
  EXPECT_EQ(PercentDecoded("..%2F..%2Fx", false), "../../x");
  EXPECT_EQ(PercentDecoded("a+b", false), "a+b");
  EXPECT_EQ(PercentEncoded("a b/\xC3\xA9.ans"), "a%20b%2F%C3%A9.ans");

  EXPECT_EQ(CookieValue("a=1; kvr_review=abc; kvr_review_login=x", "kvr_review"), "abc");
  // Only a cookie whose whole name matches counts.
  EXPECT_EQ(CookieValue("xkvr_review=abc", "kvr_review"), "");
  EXPECT_EQ(CookieValue("", "kvr_review"), "");
}

}  // namespace
