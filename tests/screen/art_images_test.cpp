/*
 * Checks the three stored pictures in two ways. Their stored value text is parsed by ReadStored,
 * independently of the painter, and checked for form and allowed attributes. Each painter is then
 * run on a headless console to confirm it writes exactly those cells over its own rows, leaves the
 * rest alone and restores cursor and colours. Layout tests paint each picture on a cleared screen
 * and check given rows, glyphs and attributes. A four-cell fixture pins how overlay and opaque
 * painting treat an empty character and a zero attribute.
 */
#include "screen/art_images.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/headless_run.h"

namespace {

// A picture's table as it is stored, read here on its own terms (not with
// the painter's reader): the byte count, then quoted one-byte characters
// and three-digit attributes.
struct StoredTable {
  // Stays -1 when the first token is not all digits.
  int byteCount = -1;
  // One entry per pair; 0 stands in the slot when the character token is malformed.
  std::vector<uint8_t> characters;
  std::vector<int> attributes;
  std::string problem;  // empty when the table keeps the stored form
};

// Splits on commas and line breaks outside double quotes. For example, 4,\n"A",007,"B",112 gives
// the tokens 4, "A", 007, "B", 112, so byteCount is 4 with two pairs. A problem is recorded but
// parsing goes on, so a later problem overwrites an earlier one.
StoredTable ReadStored(std::string_view values) {
  StoredTable table;
  while (!values.empty() && values.back() == '\n') values.remove_suffix(1);
  std::vector<std::string> tokens;
  std::string token;
  bool quoted = false;
  char previous = 0;
  for (char c : values) {
    // A line break straight after a comma is dropped because the comma already ended the token;
    // any other unquoted line break ends a token as a comma would.
    const bool lineAfterComma = c == '\n' && previous == ',';
    previous = c;
    if (lineAfterComma) continue;  // a line break after a comma only breaks the line
    // The quote toggles the state and is still appended below, so a character token keeps its
    // quotes and reads as three bytes: quote, byte, quote.
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == ',' || c == '\n')) {
      tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  // The last token has no separator after it, so it is pushed here.
  tokens.push_back(token);
  if (tokens.empty() || tokens[0].empty() || tokens[0].find_first_not_of("0123456789") != std::string::npos) {
    table.problem = "the first value is not the byte count";
    return table;
  }
  table.byteCount = std::stoi(tokens[0]);
  // A byte count plus whole pairs gives an odd token total; with an even total the loop below
  // leaves the last token unpaired.
  if (tokens.size() % 2 != 1) table.problem = "the values do not form pairs";
  for (size_t i = 1; i + 1 < tokens.size(); i += 2) {
    const std::string& character = tokens[i];
    const std::string& attribute = tokens[i + 1];
    // The empty "" that the painter accepts in overlay mode is refused here, so the stored
    // pictures, which must show no problem, never use it.
    if (character.size() != 3 || character.front() != '"' || character.back() != '"') {
      table.problem = "pair " + std::to_string(i / 2) + ": the character is not one quoted byte";
    } else if (static_cast<uint8_t>(character[1]) < 32) {
      table.problem = "pair " + std::to_string(i / 2) + ": a control character";
    }
    if (attribute.size() != 3 || attribute.find_first_not_of("0123456789") != std::string::npos) {
      table.problem = "pair " + std::to_string(i / 2) + ": the attribute is not three digits";
    }
    // The placeholder keeps characters and attributes aligned by pair index after a malformed
    // token.
    table.characters.push_back(character.size() == 3 ? static_cast<uint8_t>(character[1]) : 0);
    table.attributes.push_back(std::stoi(attribute));
  }
  return table;
}

// One parameter row: the picture, its painter, its byte count, the rows it covers and the
// attributes it may use.
struct PictureCase {
  const char* name;
  const ArtImage* image;
  std::function<void()> paint;
  // Two bytes per cell and 160 per 80-column row, so 3360 is 21 rows.
  int byteCount;
  int rows;
  std::set<int> attributes;
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

// Each byte count equals rows times 160; for example, the header has 6 × 160 = 960.
const PictureCase kPictures[] = {
    {"Main", &MainImage, PaintMainImage, 3360, 21, {2, 7, 8, 10, 15, 42, 112, 120, 127}},
    {"Header", &HeaderImage, PaintHeaderImage, 960, 6, {3, 7, 8, 11, 15, 48, 56, 59, 112, 120, 127}},
    {"SignOff", &SignOffImage, PaintSignOffImage, 1280, 8, {7, 8, 11, 15, 127}},
};

class Picture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(Picture, KeepsTheStoredFormAndItsAttributes) {
  const StoredTable table = ReadStored(GetParam().image->storedValues);
  // An empty problem means every check in ReadStored passed.
  ASSERT_EQ(table.problem, "");
  EXPECT_EQ(table.byteCount, GetParam().byteCount);
  // Each pair is one two-byte cell, so 3360 bytes give 1680 pairs.
  EXPECT_EQ(static_cast<int>(table.characters.size()), GetParam().byteCount / 2);
  std::set<int> used(table.attributes.begin(), table.attributes.end());
  // Only inclusion is checked; a picture need not use every attribute in its list.
  for (int attribute : used) EXPECT_TRUE(GetParam().attributes.count(attribute)) << "attribute " << attribute;
  // A quote byte in a cell would toggle the quoting and break the stored form.
  EXPECT_EQ(std::set<uint8_t>(table.characters.begin(), table.characters.end()).count('"'), 0u);
}

// Every cell gets a mark that no picture uses, so untouched cells show.
void MarkEveryCell() {
  // Even offsets hold a cell's character and odd offsets its attribute, as the CharAt and AttrAt
  // checks below confirm.
  for (int offset = 0; offset < kScreenBytes; offset += 2) {
    PokeScreenByte(offset, 'x');
    PokeScreenByte(offset + 1, 0x5E);
  }
}

// The painter must write its rows exactly as stored and leave every row below with its mark. A
// second paint must give the same cells. Cursor position, visibility and colours set beforehand
// must survive.
TEST_P(Picture, PaintsItsRowsOnlyAndLeavesTheConsoleState) {
  const PictureCase& picture = GetParam();
  const StoredTable table = ReadStored(picture.image->storedValues);
  HeadlessPlatform platform;
  ScreenCells once{}, twice{};
  RunHeadless(platform, [&] {
    MarkEveryCell();
    // A distinctive colour pair and cursor position are set first, so their survival can be
    // checked.
    SetColor(11, 3);
    Locate(12, 34, 1);
    picture.paint();
    once = Console().cells;
    picture.paint();
    twice = Console().cells;
  });
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      // Cells are numbered row-major from 0; for example, row 2, column 1 is cell 80.
      const int cell = 80 * (row - 1) + (column - 1);
      SCOPED_TRACE(testing::Message() << "row " << row << ", column " << column);
      if (row <= picture.rows) {
        ASSERT_EQ(CharAt(once, row, column), table.characters[cell]);
        ASSERT_EQ(AttrAt(once, row, column), table.attributes[cell]);
      } else {
        ASSERT_EQ(CharAt(once, row, column), 'x');
        ASSERT_EQ(AttrAt(once, row, column), 0x5E);
      }
    }
  }
  // A second paint changes nothing, so the result does not depend on what the first paint left.
  EXPECT_EQ(once, twice);
  EXPECT_EQ(Console().row, 12);
  EXPECT_EQ(Console().column, 34);
  EXPECT_TRUE(Console().cursorVisible);
  EXPECT_EQ(Console().foreground, 11);
  EXPECT_EQ(Console().background, 3);
}

// The name lambda labels each instance by its case, for example
// All/Picture.KeepsTheStoredFormAndItsAttributes/Header.
INSTANTIATE_TEST_SUITE_P(All, Picture, ::testing::ValuesIn(kPictures),
                         [](const auto& info) { return std::string(info.param.name); });

// Paints onto a screen cleared in colour 7 on 0, so untouched cells read as spaces with attribute
// 7. The cells are read through Console() after RunHeadless has returned.
ScreenCells Painted(const std::function<void()>& paint) {
  HeadlessPlatform platform;
  RunHeadless(platform, [&] {
    SetColor(7, 0);
    ClearScreen();
    paint();
  });
  return Console().cells;
}

// Box and shade glyphs are compared as UTF-8 text, so a multi-byte string is repeated rather than
// a single char.
std::string Repeat(const std::string& utf8, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += utf8;
  return text;
}

// Reports every cell from first to last whose attribute is outside allowed, with its column and
// value.
void ExpectRowAttributes(const ScreenCells& cells, int row, int first, int last, const std::set<int>& allowed) {
  for (int column = first; column <= last; ++column) {
    EXPECT_TRUE(allowed.count(AttrAt(cells, row, column)))
        << "row " << row << ", column " << column << ": " << int(AttrAt(cells, row, column));
  }
}

// A rule of ─ in dark grey between "--" ends in white and light grey.
void ExpectMenuRule(const ScreenCells& cells, int row) {
  SCOPED_TRACE(testing::Message() << "rule on row " << row);
  EXPECT_EQ(RowText(cells, row, 3, 78), "--" + Repeat("─", 72) + "--");
  ExpectRowAttributes(cells, row, 5, 76, {8});
  // The two end attributes may come in either order; the set only requires one dash in 7 and one
  // in 15.
  EXPECT_EQ(std::set<int>({AttrAt(cells, row, 3), AttrAt(cells, row, 4)}), std::set<int>({7, 15}));
  EXPECT_EQ(std::set<int>({AttrAt(cells, row, 77), AttrAt(cells, row, 78)}), std::set<int>({7, 15}));
}

TEST(MainImageLayout, SignatureLogoAndMenuFrame) {
  const ScreenCells cells = Painted(PaintMainImage);
  for (int row = 1; row <= 21; ++row) {
    // Columns 1 and 80 stay blank on every picture row.
    EXPECT_EQ(RowText(cells, row, 1, 1), " ") << "row " << row;
    EXPECT_EQ(RowText(cells, row, 80, 80), " ") << "row " << row;
  }
  // Row 1: small dark-grey text with light-grey bullets between its parts.
  const std::string signature = RowText(cells, 1);
  EXPECT_NE(signature.find("kolvar"), std::string::npos) << signature;
  EXPECT_NE(signature.find("talbrisk"), std::string::npos) << signature;
  EXPECT_NE(signature.find("∙"), std::string::npos) << signature;
  for (int column = 1; column <= 80; ++column) {
    const uint8_t character = CharAt(cells, 1, column);
    // The signature row holds no capitals.
    EXPECT_FALSE(character >= 'A' && character <= 'Z') << "column " << column;
    if (character != ' ') {
      EXPECT_EQ(AttrAt(cells, 1, column), character == 249 ? 7 : 8) << "column " << column;
    }
  }
  // Rows 2-14: the logo is drawn in blocks and shades only.
  const std::set<uint8_t> logoGlyphs = {' ', 219, 223, 220, 221, 222, 176, 177, 178, 254};
  for (int row = 2; row <= 14; ++row) {
    for (int column = 1; column <= 80; ++column) {
      EXPECT_TRUE(logoGlyphs.count(CharAt(cells, row, column))) << "row " << row << ", column " << column;
    }
  }
  // Row 15: the frame's top edge; rows 16-18: its sides fading downwards.
  EXPECT_EQ(RowText(cells, 15, 2, 79), "█" + Repeat("▀", 76) + "█");
  ExpectRowAttributes(cells, 15, 2, 79, {8});
  // Joining three one-cell reads checks both the glyphs and their top-to-bottom order.
  EXPECT_EQ(RowText(cells, 16, 2, 2) + RowText(cells, 17, 2, 2) + RowText(cells, 18, 2, 2), "▓▒░");
  EXPECT_EQ(RowText(cells, 16, 79, 79) + RowText(cells, 17, 79, 79) + RowText(cells, 18, 79, 79), "▓▒░");
  for (int row = 16; row <= 18; ++row) {
    EXPECT_EQ(AttrAt(cells, row, 2), 8);
    EXPECT_EQ(AttrAt(cells, row, 79), 8);
  }
  // Row 16 carries a rule between the fading sides, and row 21 closes the band below.
  ExpectMenuRule(cells, 16);
  ExpectMenuRule(cells, 21);
  // Rows 17-20: the blank band the menus paint their items into.
  for (int row = 17; row <= 20; ++row) {
    EXPECT_EQ(RowText(cells, row, 3, 78), std::string(76, ' ')) << "row " << row;
    ExpectRowAttributes(cells, row, 3, 78, {7});
  }
  // Rows 19 and 20 are blank across the whole width, because the fading sides end at row 18.
  EXPECT_EQ(RowText(cells, 19), std::string(80, ' '));
  EXPECT_EQ(RowText(cells, 20), std::string(80, ' '));
}

TEST(HeaderImageLayout, LogoTextPanelAndLowerStrokes) {
  const ScreenCells cells = Painted(PaintHeaderImage);
  // The logo columns 1 to 57 may use only the logo's attributes and never the panel's 112.
  for (int row = 1; row <= 6; ++row) ExpectRowAttributes(cells, row, 1, 57, {3, 7, 8, 11, 15, 48, 56, 59});
  // The panel's three text lines: black on light grey, columns 61-76.
  std::string panel;
  for (int row = 2; row <= 4; ++row) {
    ExpectRowAttributes(cells, row, 61, 76, {112});
    const std::string line = RowText(cells, row, 61, 76);
    EXPECT_NE(line, std::string(16, ' ')) << "row " << row;
    // The separator keeps a word from matching across the end of one line and the start of the
    // next.
    panel += line + "|";
  }
  EXPECT_NE(panel.find("v2.1"), std::string::npos) << panel;
  EXPECT_NE(panel.find("artwork"), std::string::npos) << panel;
  EXPECT_NE(panel.find("Talbrisk"), std::string::npos) << panel;
  // Its edges: the cells around the text are not plain black.
  for (int row = 1; row <= 5; ++row) {
    // Column 59 must hold a glyph on rows 1 to 5, framing the panel on the left.
    EXPECT_NE(RowText(cells, row, 59, 59), " ") << "left edge, row " << row;
  }
  // Row 6: only the logo's lower strokes, between columns 6 and 57.
  EXPECT_EQ(RowText(cells, 6, 1, 5), "     ");
  EXPECT_EQ(RowText(cells, 6, 58, 80), std::string(23, ' '));
  for (int column = 6; column <= 57; ++column) {
    const uint8_t character = CharAt(cells, 6, column);
    EXPECT_TRUE(character == ' ' || character == 223) << "column " << column;
  }
  EXPECT_NE(RowText(cells, 6, 6, 57).find("▀"), std::string::npos);
}

TEST(SignOffImageLayout, RulesAndCreditLines) {
  const ScreenCells cells = Painted(PaintSignOffImage);
  // Three rules of 36 dashes span columns 44 to 79 in dark grey.
  for (int row : {3, 6, 8}) {
    EXPECT_EQ(RowText(cells, row, 44, 79), Repeat("─", 36)) << "row " << row;
    ExpectRowAttributes(cells, row, 44, 79, {8});
  }
  for (int row = 1; row <= 8; ++row) EXPECT_EQ(RowText(cells, row, 80, 80), " ") << "row " << row;
  // Rows 1 and 2 are blank from column 43 to the edge.
  for (int row = 1; row <= 2; ++row) EXPECT_EQ(RowText(cells, row, 43, 80), std::string(38, ' '));
  // Row 4: the group in white, then the program and its version in light grey.
  const std::string title = RowText(cells, 4, 44, 79);
  const size_t group = title.find("KOLVAR PRODUCTIONS");
  ASSERT_NE(group, std::string::npos) << title;
  EXPECT_NE(title.find("v2.1", group), std::string::npos) << title;
  // A match position in the row text becomes a column by adding 44, which holds because every cell
  // before it is one byte of text.
  EXPECT_EQ(AttrAt(cells, 4, 44 + static_cast<int>(group)), 15);
  EXPECT_EQ(AttrAt(cells, 4, 44 + static_cast<int>(title.find("v2.1"))), 7);
  // Row 5: the credit in light grey, the handle in white.
  const std::string credit = RowText(cells, 5, 44, 79);
  const size_t handle = credit.find("Talbrisk");
  ASSERT_NE(handle, std::string::npos) << credit;
  EXPECT_EQ(AttrAt(cells, 5, 44 + static_cast<int>(handle)), 15);
  EXPECT_EQ(AttrAt(cells, 5, 44 + static_cast<int>(credit.find("artwork"))), 7);
  // Row 7: the group and the release month in light cyan.
  const std::string release = RowText(cells, 7, 44, 79);
  EXPECT_NE(release.find("KOLVAR PRODUCTIONS"), std::string::npos) << release;
  EXPECT_NE(release.find("1996"), std::string::npos) << release;
  // Every non-space cell on the row is light cyan, the spaces may carry any attribute.
  for (int column = 44; column <= 79; ++column) {
    if (CharAt(cells, 7, column) != ' ') {
      EXPECT_EQ(AttrAt(cells, 7, column), 11) << "column " << column;
    }
  }
}

// Four cells: keep both, character only, attribute only, both.
const ArtImage kOverlayFixture{"8,\n\"\",000,\"A\",000,\"\",031,\"B\",112\n"};

// In overlay mode, "" with 000 keeps the x and its mark, "A" with 000 sets only the character, and
// "" with 031 sets only the attribute. In opaque mode an empty character becomes a space and a
// zero attribute becomes 0. The byte count 8 covers exactly four cells, so column 5 keeps its
// mark.
TEST(PaintArtImage, OverlayLeavesWhatAnEmptyCharacterOrZeroAttributeDoesNotSet) {
  HeadlessPlatform platform;
  ScreenCells overlay{}, opaque{};
  RunHeadless(platform, [&] {
    MarkEveryCell();
    PaintArtImage(kOverlayFixture, ArtPaintMode::kOverlay);
    overlay = Console().cells;
    MarkEveryCell();
    PaintArtImage(kOverlayFixture, ArtPaintMode::kOpaque);
    opaque = Console().cells;
  });
  const std::vector<std::pair<uint8_t, uint8_t>> expectedOverlay = {{'x', 0x5E}, {'A', 0x5E}, {'x', 31}, {'B', 112}};
  const std::vector<std::pair<uint8_t, uint8_t>> expectedOpaque = {{' ', 0}, {'A', 0}, {' ', 31}, {'B', 112}};
  for (int column = 1; column <= 4; ++column) {
    EXPECT_EQ(std::make_pair(CharAt(overlay, 1, column), AttrAt(overlay, 1, column)), expectedOverlay[column - 1]);
    EXPECT_EQ(std::make_pair(CharAt(opaque, 1, column), AttrAt(opaque, 1, column)), expectedOpaque[column - 1]);
  }
  EXPECT_EQ(CharAt(overlay, 1, 5), 'x');  // beyond the byte count nothing is touched
}

}  // namespace
