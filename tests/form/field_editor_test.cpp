#include "form/field_editor.h"

#include <gtest/gtest.h>

#include "form/file_stem.h"
#include "platform/cp437.h"
#include "support/headless_run.h"
#include "terminal/input/key_decoder.h"

namespace {

using enum EditResult;

constexpr int kRow = 10;
constexpr int kColumn = 20;  // the "[" stands in column 19
constexpr int64_t kKeyGap = 100000;  // far longer than a fade

struct EditRun {
  EditResult result{};
  std::string value;
  std::vector<int> cursorIndexes;  // where the cursor stood at each wait for a key
  std::vector<uint8_t> bracketAttrs;  // the "[" at each wait
};

// Edits value in the field at row 10, column 20; each key comes after the
// editor has waited for it, so every wait shows one frame.
EditRun Edit(std::string value, int length, const std::vector<std::string>& keyTexts) {
  HeadlessPlatform platform;
  for (size_t i = 0; i < keyTexts.size(); ++i) platform.PressAt(kKeyGap * static_cast<int64_t>(i + 1), keyTexts[i]);
  EditRun run;
  platform.onPresent = [&](const Frame& frame) {
    if (!frame.cursorVisible) return;
    EXPECT_EQ(frame.cursorRow, kRow);
    run.cursorIndexes.push_back(frame.cursorColumn - kColumn);
    run.bracketAttrs.push_back(AttrAt(frame.cells, kRow, kColumn - 1));
  };
  const HeadlessOutcome outcome = RunHeadless(platform, [&] { run.result = EditField(kRow, kColumn, length, value); });
  EXPECT_FALSE(outcome.keysExhausted);
  run.value = value;
  return run;
}

// The keys a terminal's bytes make, through the decoder the program uses.
std::vector<std::string> KeysOf(std::string_view bytes) {
  KeyDecoder decoder;
  std::vector<std::string> keys;
  DecodeKeyBytes(decoder, bytes, 0, keys);
  ExpireKeyBytes(decoder, 10 * kStringTimeoutMicros, keys);
  return keys;
}

std::vector<int> CountingUp(int last) {
  std::vector<int> indexes;
  for (int i = 0; i <= last; ++i) indexes.push_back(i);
  return indexes;
}

struct KeyCase {
  const char* name;
  std::string value;
  int length;
  std::vector<std::string> keys;  // the last one ends the edit
  std::string edited;
  std::vector<int> cursorIndexes;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class EditorKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(EditorKeys, EditTheValueAndMoveTheCursor) {
  const KeyCase& c = GetParam();
  const EditRun run = Edit(c.value, c.length, c.keys);
  EXPECT_EQ(run.result, NextField);
  EXPECT_EQ(run.value, c.edited);
  EXPECT_EQ(run.cursorIndexes, c.cursorIndexes);
}

using namespace keys;

INSTANTIATE_TEST_SUITE_P(
    Keys, EditorKeys,
    ::testing::Values(
        KeyCase{"StartsAfterTheText", "hello", 25, {kEnter}, "hello", {5}},
        KeyCase{"LeftRightHomeEndStopAtTheEnds",
                "abc", 25,
                {kLeft, kLeft, kLeft, kLeft, kRight, kEnd, kRight, kHome, kEnter},
                "abc", {3, 2, 1, 0, 0, 1, 3, 3, 0}},
        KeyCase{"TypesAtTheEnd", "", 25, {"a", " ", "b", kEnter}, "a b", {0, 1, 2, 3}},
        KeyCase{"InsertsAtTheCursor", "ac", 25, {kLeft, "b", kEnter}, "abc", {2, 1, 2}},
        KeyCase{"HomeThenACharacterInsertsInFront", "abc", 25, {kHome, "x", kEnter}, "xabc", {3, 0, 1}},
        KeyCase{"BackspaceRemovesLeftOfTheCursorButNotAtTheStart",
                "abc", 25,
                {kHome, kBackspace, kRight, kRight, kBackspace, kEnter},
                "ac", {3, 0, 0, 1, 2, 1}},
        KeyCase{"DelRemovesRightOfTheCursorButNotAtTheEnd",
                "abc", 25,
                {kDel, kHome, kDel, kEnter},
                "bc", {3, 3, 0, 0}},
        KeyCase{"FullFieldSwallowsCharactersAndEndStandsOnTheBracket",
                "ab", 2,
                {"c", kHome, "d", kEnd, kEnter},
                "ab", {2, 2, 0, 0, 2}},
        KeyCase{"IgnoresKeysOutsideTheTable",
                "ab", 25,
                {kF1, kTab, kShiftTab, kIns, "\xFF", "\x01", kEnter},
                "ab", {2, 2, 2, 2, 2, 2, 2}},
        KeyCase{"TakesCodePage437Letters", "", 25, {"\x82", "\xB0", "\xFE", kEnter}, "\x82\xB0\xFE", {0, 1, 2, 3}},
        // A pasted line break is a blank between the lines, and never Enter.
        KeyCase{"TakesAPasteOfTwoLinesAsOne", "", 25, KeysOf("\x1b[200~123 Main St\r\nApt 4\r\n\x1b[201~\r"),
                "123 Main St Apt 4", CountingUp(17)}),
    [](const auto& info) { return std::string(info.param.name); });

struct ResultCase {
  const char* name;
  std::string key;
  EditResult result;
};

void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }

class EditorResults : public ::testing::TestWithParam<ResultCase> {};

TEST_P(EditorResults, EndWithTheNavigationCodeAndInactiveBrackets) {
  const ResultCase& c = GetParam();
  // Typing first shows that the edit stays in the value whatever ends it.
  const EditRun run = Edit("ab", 5, {"c", c.key});
  EXPECT_EQ(run.result, c.result);
  EXPECT_EQ(run.value, "abc");
  EXPECT_EQ(run.bracketAttrs, (std::vector<uint8_t>{0x0B, 0x0B}));  // light cyan while active
  const ScreenCells& cells = Console().cells;
  EXPECT_EQ(CharAt(cells, kRow, kColumn - 1), '[');
  EXPECT_EQ(AttrAt(cells, kRow, kColumn - 1), 0x03);
  EXPECT_EQ(CharAt(cells, kRow, kColumn + 5), ']');
  EXPECT_EQ(AttrAt(cells, kRow, kColumn + 5), 0x03);
  EXPECT_EQ(RowText(cells, kRow, kColumn, kColumn + 4), "abc..");
  EXPECT_FALSE(Console().cursorVisible);
}

INSTANTIATE_TEST_SUITE_P(Results, EditorResults,
                         ::testing::Values(ResultCase{"Enter", kEnter, NextField},
                                           ResultCase{"Down", kDown, NextField},
                                           ResultCase{"Up", kUp, PreviousField},
                                           ResultCase{"PgDn", kPgDn, NextPage},
                                           ResultCase{"PgUp", kPgUp, PreviousPage},
                                           ResultCase{"Esc", kEsc, Abort}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FieldEditor, ActiveFieldShowsValueOnDots) {
  HeadlessPlatform platform;
  platform.PressAt(kKeyGap, kEnter);
  Frame waiting;
  platform.onPresent = [&](const Frame& frame) { waiting = frame; };
  RunHeadless(platform, [] {
    std::string value = "Tal";
    EditField(kRow, kColumn, 6, value);
  });
  EXPECT_EQ(RowText(waiting.cells, kRow, kColumn - 1, kColumn + 6), "[Tal...]");
  EXPECT_EQ(AttrAt(waiting.cells, kRow, kColumn - 1), 0x0B);
  EXPECT_EQ(AttrAt(waiting.cells, kRow, kColumn), 0x0F);
  EXPECT_EQ(AttrAt(waiting.cells, kRow, kColumn + 3), 0x08);
  EXPECT_EQ(AttrAt(waiting.cells, kRow, kColumn + 6), 0x0B);
  EXPECT_TRUE(waiting.cursorVisible);
  EXPECT_EQ(waiting.cursorColumn, kColumn + 3);
}

TEST(FieldEditor, TypedCharacterFadesInThroughThreeGreys) {
  HeadlessPlatform platform;
  platform.recordFrames = true;
  platform.PressAt(kKeyGap, kHome);
  platform.PressAt(2 * kKeyGap, "x");
  platform.PressAt(3 * kKeyGap, kEnter);
  std::vector<int64_t> presentedAt;
  platform.onPresent = [&](const Frame&) { presentedAt.push_back(platform.nowMicros); };
  std::string value = "ab";
  RunHeadless(platform, [&] { EditField(kRow, kColumn, 25, value); });
  // Frames: a wait before each key, and one at each of the two fade delays.
  ASSERT_EQ(platform.frames.size(), 5u);
  const Frame& dark = platform.frames[2];
  const Frame& grey = platform.frames[3];
  const Frame& after = platform.frames[4];
  // The new character covers the "a" until the redraw shifts the text.
  EXPECT_EQ(RowText(dark.cells, kRow, kColumn, kColumn + 2), "xb.");
  EXPECT_EQ(AttrAt(dark.cells, kRow, kColumn), 0x08);
  EXPECT_FALSE(dark.cursorVisible);
  EXPECT_EQ(RowText(grey.cells, kRow, kColumn, kColumn + 2), "xb.");
  EXPECT_EQ(AttrAt(grey.cells, kRow, kColumn), 0x07);
  EXPECT_FALSE(grey.cursorVisible);
  EXPECT_EQ(RowText(after.cells, kRow, kColumn, kColumn + 3), "xab.");
  EXPECT_EQ(AttrAt(after.cells, kRow, kColumn), 0x0F);
  EXPECT_TRUE(after.cursorVisible);
  EXPECT_EQ(after.cursorColumn, kColumn + 1);
  // Two fade delays of 4000 steps at 1 us each.
  EXPECT_EQ(presentedAt, (std::vector<int64_t>{0, kKeyGap, 2 * kKeyGap, 2 * kKeyGap + 4000, 2 * kKeyGap + 8000}));
}

TEST(FieldEditor, KeysTypedDuringAFadeAllArriveInOrder) {
  HeadlessPlatform platform;
  // A paste: one character every microsecond, far faster than the fade.
  const std::string pasted = "The quick brown fox jumps over";  // 30 characters
  for (size_t i = 0; i < pasted.size(); ++i) platform.PressAt(static_cast<int64_t>(i), pasted.substr(i, 1));
  platform.PressAt(static_cast<int64_t>(pasted.size()), kEnter);
  std::string value;
  EditResult result{};
  RunHeadless(platform, [&] { result = EditField(kRow, kColumn, 25, value); });
  EXPECT_EQ(result, NextField);
  EXPECT_EQ(value, pasted.substr(0, 25));  // what does not fit is dropped
  EXPECT_EQ(RowText(Console().cells, kRow, kColumn, kColumn + 24), pasted.substr(0, 25));
}

// The abbreviation's field takes only what a file name may hold: each
// refused character rings the bell once and leaves the value as it was.
TEST(FieldEditor, AFileStemFieldRingsForWhatANameMayNotHold) {
  struct Case {
    std::string typed;
    bool taken;
  };
  const Case cases[] = {
      {"A", true},      {"z", true},      {"7", true},      {" ", true},      {"@", true},       {"-", true},
      {"\x8E", true},   {"\xA5", true},   {"\xFE", true},   {"~", true},      {"\"", false},     {"+", false},
      {",", false},     {":", false},     {";", false},     {"<", false},     {"=", false},      {">", false},
      {"[", false},     {"]", false},     {"|", false},     {"*", false},     {"?", false},      {"/", false},
      {".", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    HeadlessPlatform platform;
    platform.PressAt(kKeyGap, c.typed);
    platform.PressAt(2 * kKeyGap, kEnter);
    std::string value = "x";
    RunHeadless(platform, [&] { EditField(kRow, kColumn, 2, value, FieldRules{IsBadStemByte, {}, {}}); });
    EXPECT_EQ(value, c.taken ? "x" + c.typed : "x");
    EXPECT_EQ(platform.bells, c.taken ? 0 : 1);
    EXPECT_EQ(RowText(Console().cells, kRow, kColumn, kColumn + 1), Cp437ToUtf8(c.taken ? "x" + c.typed : "x."));
  }
}

// Other fields take them all, without a bell.
TEST(FieldEditor, AnOrdinaryFieldTakesWhatANameMayNotHold) {
  HeadlessPlatform platform;
  for (const char* typed : {"/", ".", "?", "\""}) platform.Press(typed);
  platform.Press(kEnter);
  std::string value;
  RunHeadless(platform, [&] { EditField(kRow, kColumn, 25, value); });
  EXPECT_EQ(value, "/.?\"");
  EXPECT_EQ(platform.bells, 0);
}

// A notice stands on row 25 in the form's colours while the editor waits,
// and the next key, whatever it is, takes it away.
TEST(FieldEditor, ANoticeStaysUntilTheNextKey) {
  HeadlessPlatform platform;
  platform.PressAt(kKeyGap, keys::kRight);
  platform.PressAt(2 * kKeyGap, kEnter);
  std::vector<std::string> rows25;
  platform.onPresent = [&](const Frame& frame) { rows25.push_back(RowText(frame.cells, 25, 1, 80)); };
  std::string value;
  RunHeadless(platform, [&] { EditField(kRow, kColumn, 2, value, FieldRules{nullptr, "Say why.", {}}); });
  ASSERT_EQ(rows25.size(), 2u);
  EXPECT_EQ(rows25[0], " Say why." + std::string(71, ' '));
  EXPECT_EQ(rows25[1], std::string(80, ' '));
  EXPECT_EQ(AttrAt(Console().cells, 25, 2), 0x0B);
}

}  // namespace
