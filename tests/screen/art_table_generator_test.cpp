// The build's picture generator: a drawing that breaks its picture's rules
// stops the build with a message that says what is wrong, and leaves no table.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// status is the generator's exit code, or -1 when it could not be started or did not exit
// normally.
struct GeneratorRun {
  int status = -1;
  std::string output;  // what it printed
  std::string table;   // the generated source, empty when none was written
};

// Each test gets its own temporary directory, removed in TearDown, so a table written by one run
// can't be mistaken for another's.
class ArtTableGenerator : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kvr-art-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(directory); }

  // Writes the drawing to a file and runs the generator named by KVR_ART_TABLE_GENERATOR with the
  // picture name, input path and output path. Standard error is merged into the captured output. A
  // missing output file reads as an empty table, which is how the refusal tests see that nothing
  // was written.
  GeneratorRun Run(const std::string& picture, const std::string& drawing) {
    const std::filesystem::path input = directory / "drawing.art";
    const std::filesystem::path output = directory / "table.cpp";
    // Binary mode keeps the UTF-8 glyphs and line endings byte for byte.
    std::ofstream(input, std::ios::binary) << drawing;
    const std::string command = std::string(KVR_ART_TABLE_GENERATOR) + " " + picture + " " + input.string() + " " +
                                output.string() + " 2>&1";
    GeneratorRun run;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[512];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
    const int status = pipe != nullptr ? pclose(pipe) : -1;
    // WEXITSTATUS only means something after a normal exit; death by a signal is reported as -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream table(output, std::ios::binary);
    run.table.assign(std::istreambuf_iterator<char>(table), {});
    return run;
  }

  std::filesystem::path directory;
};

// A blank glyph row is 80 spaces between bars, and a blank colour row is 80 dots, which every key
// used here maps to 007.
const std::string kBlankRow = "|" + std::string(80, ' ') + "|\n";
const std::string kBlankColours = "|" + std::string(80, '.') + "|\n";

// A header drawing (6 rows) whose first row is replaced by the given rows.
std::string HeaderDrawing(const std::string& key, const std::string& firstGlyphs, const std::string& firstColours,
                          int rows = 6) {
  // Sections come in order: key lines, glyph rows, then colour rows, with rows 2 onward blank.
  // Empty first rows and a row count of 0 give a drawing with only a key.
  std::string drawing = "# test drawing\nkey\n" + key + "\nglyphs\n" + firstGlyphs;
  for (int row = 2; row <= rows; ++row) drawing += kBlankRow;
  drawing += "colours\n" + firstColours;
  for (int row = 2; row <= rows; ++row) drawing += kBlankColours;
  return drawing;
}

TEST_F(ArtTableGenerator, WritesTheStoredTable) {
  // Column 1 is the block in colour w (015), column 2 is A in k (112), and the remaining 78 cells
  // are spaces in the dot colour (007).
  const GeneratorRun run = Run("header", HeaderDrawing(". 007\nk 112\nw 015", "|█A" + std::string(78, ' ') + "|\n",
                                                       "|wk" + std::string(78, '.') + "|\n"));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.table.find("extern const ArtImage HeaderImage{"), std::string::npos) << run.table;
  // The byte count first, then the pairs: the block as its code page 437
  // byte (219, octal 333), attributes with three digits.
  EXPECT_NE(run.table.find("\"960,\\n\"\n    \"\\\"\\333\\\",015,\\\"A\\\",112,\\\" \\\",007,"), std::string::npos)
      << run.table;
}

// A drawing, the picture it is generated for, and a fragment the generator's output must contain.
struct RefusalCase {
  const char* name;
  const char* picture;
  std::string drawing;
  std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ArtTableGeneratorRefuses : public ArtTableGenerator, public ::testing::WithParamInterface<RefusalCase> {};

// A refusal needs a nonzero exit, the expected message and no output file.
TEST_P(ArtTableGeneratorRefuses, ADrawingThatBreaksTheRules) {
  const GeneratorRun run = Run(GetParam().picture, GetParam().drawing);
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find(GetParam().message), std::string::npos) << run.output;
  EXPECT_EQ(run.table, "");
}

// TooFewRows passes 5 as the row count. The attribute case fails on the key alone, before any
// rows. DoubleQuote shows a quote in a glyph row is refused as an unknown glyph in its column.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArtTableGeneratorRefuses,
    ::testing::Values(
        RefusalCase{"TooFewRows", "header", HeaderDrawing(". 007", kBlankRow, kBlankColours, 5),
                    "the header picture is 6 rows (960 bytes), but the drawing has 5 glyph rows"},
        RefusalCase{"HeaderRowsForTheMainPicture", "main", HeaderDrawing(". 007", kBlankRow, kBlankColours),
                    "the main picture is 21 rows (3360 bytes)"},
        RefusalCase{"ShortRow", "header", HeaderDrawing(". 007", "|" + std::string(79, ' ') + "|\n", kBlankColours),
                    "a glyph row holds 79 glyphs, not 80"},
        RefusalCase{"UnknownGlyph", "header",
                    HeaderDrawing(". 007", "|╬" + std::string(79, ' ') + "|\n", kBlankColours),
                    "unknown glyph U+256C '╬' in column 1"},
        RefusalCase{"DoubleQuote", "header",
                    HeaderDrawing(". 007", "|  \"" + std::string(77, ' ') + "|\n", kBlankColours),
                    "unknown glyph U+0022 '\"' in column 3"},
        RefusalCase{"AttributeOutsideThePicturesList", "signoff", HeaderDrawing(". 007\ng 042", "", "", 0),
                    "attribute 042 is not one the signoff picture may use (allowed: 7 8 11 15 127)"},
        RefusalCase{"CodeMissingFromTheKey", "header",
                    HeaderDrawing(". 007", kBlankRow, "|.q" + std::string(78, '.') + "|\n"),
                    "colour code 'q' in column 2 is not in the key"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
