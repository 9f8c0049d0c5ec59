/*
 * Tests how a locale's codeset name decides the terminal's character set, how a codeset is cut out
 * of a locale name and picked from the locale variables, and how the environment's codeset is
 * read. The parameterised cases give CharsetForCodeset names in several spellings: UTF-8 and ASCII
 * names, the empty one among them, give UTF-8, code page 437 names give CP437, and every other
 * case is refused with the whole error text. The EnvironmentLocale fixture unsets LC_ALL, LC_CTYPE
 * and LANG before each test and restores them after, so a test sets only the variables it means
 * to.
 */
#include "terminal/input/locale_charset.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <optional>

namespace {

struct CodesetCase {
  const char* codeset;
  std::optional<TerminalCharset> charset;  // nullopt: refused
};

// Lets gtest name each case by its codeset in quotes, so the empty codeset still shows as "".
void PrintTo(const CodesetCase& c, std::ostream* os) { *os << '"' << c.codeset << '"'; }

class CodesetNames : public ::testing::TestWithParam<CodesetCase> {};

TEST_P(CodesetNames, DecideTheCharset) {
  const CharsetChoice choice = CharsetForCodeset(GetParam().codeset);
  if (GetParam().charset) {
    EXPECT_TRUE(choice.known) << choice.error;
    EXPECT_EQ(choice.charset, *GetParam().charset);
    EXPECT_EQ(choice.error, "");
  } else {
    EXPECT_FALSE(choice.known);
    // The refusal text is compared whole, so any change to its wording must be made here as well.
    EXPECT_EQ(choice.error, "the locale's character set " + std::string(GetParam().codeset) +
                                " is neither UTF-8 nor code page 437, and the terminal itself must show"
                                " one of them: start a terminal that shows UTF-8 (for example"
                                " LANG=C.UTF-8 xterm) and run kvr-app in it, or, where the terminal already"
                                " shows UTF-8 or code page 437, say which with --charset utf-8 or --charset"
                                " cp437");
  }
}

constexpr auto kUtf8 = TerminalCharset::kUtf8;
constexpr auto kCp437 = TerminalCharset::kCp437;

// ASCII names and the empty codeset count as UTF-8 rather than being refused, while IBM850 is
// refused.
INSTANTIATE_TEST_SUITE_P(Cases, CodesetNames,
                         ::testing::Values(CodesetCase{"UTF-8", kUtf8}, CodesetCase{"utf8", kUtf8},
                                           CodesetCase{"Utf_8", kUtf8}, CodesetCase{"ANSI_X3.4-1968", kUtf8},
                                           CodesetCase{"ASCII", kUtf8}, CodesetCase{"", kUtf8},
                                           CodesetCase{"IBM437", kCp437}, CodesetCase{"ibm-437", kCp437},
                                           CodesetCase{"cp437", kCp437}, CodesetCase{"CP-437", kCp437},
                                           CodesetCase{"437", kCp437}, CodesetCase{"ISO-8859-1", std::nullopt},
                                           CodesetCase{"KOI8-R", std::nullopt}, CodesetCase{"UTF-16", std::nullopt},
                                           CodesetCase{"IBM850", std::nullopt}));

TEST(LocaleNames, GiveTheirCodeset) {
  EXPECT_EQ(CodesetOfLocaleName("de_DE.ISO-8859-15@euro"), "ISO-8859-15");
  EXPECT_EQ(CodesetOfLocaleName("en_US.utf8"), "utf8");
  EXPECT_EQ(CodesetOfLocaleName("ru_RU.KOI8-R"), "KOI8-R");
  // With no dot there is no codeset, even when an '@' modifier follows the language.
  EXPECT_EQ(CodesetOfLocaleName("de_DE@euro"), "");
  EXPECT_EQ(CodesetOfLocaleName("C"), "");

  // The first one set and not empty counts, as the C library reads them.
  EXPECT_EQ(CodesetFromLocaleVariables("xx_XX.CP437", "ru_RU.KOI8-R", "C.UTF-8"), "CP437");
  EXPECT_EQ(CodesetFromLocaleVariables("", "ru_RU.KOI8-R", "C.UTF-8"), "KOI8-R");
  EXPECT_EQ(CodesetFromLocaleVariables(nullptr, nullptr, "en_US.UTF-8"), "UTF-8");
  // With none set the codeset is empty, which CharsetForCodeset takes as UTF-8.
  EXPECT_EQ(CodesetFromLocaleVariables(nullptr, nullptr, nullptr), "");
}

// The environment's locale, with the variables set for each case and put
// back afterwards.
class EnvironmentLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // Unset variables are saved as nullopt, so TearDown can tell an unset variable from an empty
      // one.
      saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(EnvironmentLocale, ReadsTheLocaleAndPutsTheProgramsBack) {
  // The program's own LC_CTYPE is taken first, so the test can check that EnvironmentCodeset
  // leaves it as it was.
  const std::string before = setlocale(LC_CTYPE, nullptr);
  setenv("LANG", "C.UTF-8", 1);
  EXPECT_EQ(EnvironmentCodeset(), "UTF-8");
  setenv("LC_ALL", "C", 1);
  // LC_ALL outranks LANG, and the C locale's codeset is reported under this ASCII name.
  EXPECT_EQ(EnvironmentCodeset(), "ANSI_X3.4-1968");
  EXPECT_EQ(setlocale(LC_CTYPE, nullptr), before);
}

TEST_F(EnvironmentLocale, ReadsTheNameOfALocaleThatIsNotInstalled) {
  const std::string before = setlocale(LC_CTYPE, nullptr);
  setenv("LANG", "C.UTF-8", 1);
  setenv("LC_CTYPE", "xx_NOWHERE.KOI8-R@odd", 1);
  // This locale is not installed, so its codeset comes from the name in LC_CTYPE, which outranks
  // LANG.
  EXPECT_EQ(EnvironmentCodeset(), "KOI8-R");
  EXPECT_EQ(setlocale(LC_CTYPE, nullptr), before);
}

}  // namespace
