// Turns a picture drawing (src/screen/art/<name>.art) into the C++ source of
// its stored table. Run by the build for every picture:
//
//   art_table_generator <main|header|signoff> <drawing.art> <output.cpp>
//
// A drawing has three sections, each opened by a line holding only its name:
//
//   key        one line per colour code: the code character, then the
//              attribute as a decimal number; the rest of the line is a note
//   glyphs     one line per screen row: '|', the row's 80 glyphs in UTF-8, '|'
//   colours    one line per screen row: '|', 80 colour codes of the key, '|'
//
// Lines starting with '#' and empty lines are ignored. The generator refuses
// a drawing with the wrong number of rows or columns, a glyph the pictures
// may not use, or an attribute outside its picture's list, and then writes
// nothing.
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace {

constexpr int kColumns = 80;
constexpr int kPairsPerLine = 7;

struct PictureRules {
  std::string_view name;      // on the command line
  std::string_view variable;  // the table's name in the program
  int byteCount;
  std::set<int> attributes;   // the attribute values the picture may use
};

const PictureRules kPictures[] = {
    {"main", "MainImage", 3360, {2, 7, 8, 10, 15, 42, 112, 120, 127}},
    {"header", "HeaderImage", 960, {3, 7, 8, 11, 15, 48, 56, 59, 112, 120, 127}},
    {"signoff", "SignOffImage", 1280, {7, 8, 11, 15, 127}},
};

// Besides blanks, letters, digits and punctuation: blocks, half blocks,
// shades, the small square, the bullet and the rule.
const std::set<int> kDrawingGlyphs = {219, 223, 220, 221, 222, 176, 177, 178, 254, 249, 196};

struct Drawing {
  std::map<char, int> key;
  std::vector<std::string> glyphRows;  // code page 437 bytes, 80 each
  std::vector<std::string> colourRows;  // key codes, 80 each
};

struct Failure {
  std::string message;
};

bool GlyphAllowed(int byte) {
  if (byte >= 32 && byte <= 126) return byte != '"';
  return kDrawingGlyphs.count(byte) != 0;
}

std::string Describe(char32_t codePoint) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
  std::string description = text;
  description += " '";
  AppendUtf8(description, codePoint);
  return description + "'";
}

// The code points of a UTF-8 text; false on a malformed sequence.
bool DecodeUtf8(std::string_view utf8, std::vector<char32_t>& codePoints) {
  while (!utf8.empty()) {
    const Utf8Character character = NextUtf8Character(utf8);
    if (character.length == 0 || character.codePoint < 0) return false;
    codePoints.push_back(static_cast<char32_t>(character.codePoint));
    utf8.remove_prefix(character.length);
  }
  return true;
}

// The text between the row's two bars.
bool RowBody(const std::string& line, std::string& body) {
  if (line.size() < 2 || line.front() != '|' || line.back() != '|') return false;
  body = line.substr(1, line.size() - 2);
  return true;
}

std::string KeyLine(const PictureRules& picture, const std::string& line, Drawing& drawing) {
  std::istringstream fields(line);
  std::string code, number;
  fields >> code >> number;
  if (code.size() != 1 || number.empty() || number.size() > 3 ||
      number.find_first_not_of("0123456789") != std::string::npos) {
    return "a key line is a code character and an attribute number, not \"" + line + "\"";
  }
  const int attribute = std::stoi(number);
  if (picture.attributes.count(attribute) == 0) {
    std::string allowed;
    for (int value : picture.attributes) {
      allowed += ' ';
      allowed += std::to_string(value);
    }
    std::string problem = "attribute " + number;
    problem += " is not one the ";
    problem += picture.name;
    problem += " picture may use (allowed:";
    return problem + allowed + ")";
  }
  if (!drawing.key.emplace(code[0], attribute).second) return "colour code '" + code + "' is defined twice";
  return {};
}

std::string GlyphLine(const std::string& line, Drawing& drawing) {
  std::string body;
  std::vector<char32_t> codePoints;
  if (!RowBody(line, body)) return "a glyph row starts and ends with '|'";
  if (!DecodeUtf8(body, codePoints)) return "a glyph row is not valid UTF-8";
  if (codePoints.size() != kColumns) {
    return "a glyph row holds " + std::to_string(codePoints.size()) + " glyphs, not 80";
  }
  std::string bytes;
  for (size_t column = 0; column < codePoints.size(); ++column) {
    const int byte = UnicodeToCp437(codePoints[column]);
    if (byte < 0 || !GlyphAllowed(byte)) {
      return "unknown glyph " + Describe(codePoints[column]) + " in column " + std::to_string(column + 1);
    }
    bytes += static_cast<char>(byte);
  }
  drawing.glyphRows.push_back(bytes);
  return {};
}

std::string ColourLine(const std::string& line, Drawing& drawing) {
  std::string body;
  if (!RowBody(line, body)) return "a colour row starts and ends with '|'";
  if (body.size() != kColumns) return "a colour row holds " + std::to_string(body.size()) + " codes, not 80";
  for (size_t column = 0; column < body.size(); ++column) {
    if (drawing.key.count(body[column]) == 0) {
      return std::string("colour code '") + body[column] + "' in column " + std::to_string(column + 1) +
             " is not in the key";
    }
  }
  drawing.colourRows.push_back(body);
  return {};
}

bool ReadDrawing(const PictureRules& picture, const std::string& path, Drawing& drawing, Failure& failure) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    failure.message = path + ": error: cannot be read";
    return false;
  }
  std::string section;
  std::string line;
  for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (lineNumber == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // an editor's byte order mark
    if (line.empty() || line.front() == '#') continue;
    std::string problem;
    if (line == "key" || line == "glyphs" || line == "colours") {
      section = line;
    } else if (section == "key") {
      problem = KeyLine(picture, line, drawing);
    } else if (section == "glyphs") {
      problem = GlyphLine(line, drawing);
    } else if (section == "colours") {
      problem = ColourLine(line, drawing);
    } else {
      problem = "text before the first section (key, glyphs or colours)";
    }
    if (!problem.empty()) {
      failure.message = path + ":" + std::to_string(lineNumber) + ": error: " + problem;
      return false;
    }
  }
  const size_t rows = static_cast<size_t>(picture.byteCount / (2 * kColumns));
  if (drawing.glyphRows.size() != rows || drawing.colourRows.size() != rows) {
    failure.message = path + ": error: the " + std::string(picture.name) + " picture is " + std::to_string(rows) +
                      " rows (" + std::to_string(picture.byteCount) + " bytes), but the drawing has " +
                      std::to_string(drawing.glyphRows.size()) + " glyph rows and " +
                      std::to_string(drawing.colourRows.size()) + " colour rows";
    return false;
  }
  return true;
}

// One value of the stored form inside a C++ string literal: the character
// byte goes between escaped quotes, as an octal escape when it is not ASCII.
std::string QuotedCharacter(unsigned char byte) {
  std::string text = "\\\"";
  if (byte >= 128) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\%03o", byte);
    text += escape;
  } else if (byte == '\\') {
    text += "\\\\";
  } else {
    text += static_cast<char>(byte);
  }
  return text + "\\\"";
}

std::string TableSource(const PictureRules& picture, const std::string& drawingName, const Drawing& drawing) {
  std::string source = "// Generated by the build from " + drawingName + "; edit the drawing, not this file.\n";
  source += "#include \"screen/art_images.h\"\n\n";
  source += "extern const ArtImage " + std::string(picture.variable) + "{\n";
  source += "    \"" + std::to_string(picture.byteCount) + ",\\n\"";
  const int cells = picture.byteCount / 2;
  for (int cell = 0; cell < cells; ++cell) {
    const int row = cell / kColumns;
    const int column = cell % kColumns;
    if (cell % kPairsPerLine == 0) source += "\n    \"";
    char attribute[8];
    std::snprintf(attribute, sizeof attribute, "%03d", drawing.key.at(drawing.colourRows[row][column]));
    source += QuotedCharacter(static_cast<unsigned char>(drawing.glyphRows[row][column]));
    source += ",";
    source += attribute;
    const bool lineEnds = cell % kPairsPerLine == kPairsPerLine - 1 || cell == cells - 1;
    source += lineEnds ? (cell == cells - 1 ? "\\n\"" : ",\\n\"") : ",";
  }
  return source + "};\n";
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: art_table_generator <main|header|signoff> <drawing.art> <output.cpp>\n", stderr);
    return 2;
  }
  const PictureRules* picture = nullptr;
  for (const PictureRules& candidate : kPictures) {
    if (candidate.name == argv[1]) picture = &candidate;
  }
  if (picture == nullptr) {
    std::fprintf(stderr, "art_table_generator: no picture is called \"%s\"\n", argv[1]);
    return 2;
  }
  Drawing drawing;
  Failure failure;
  if (!ReadDrawing(*picture, argv[2], drawing, failure)) {
    std::fprintf(stderr, "%s\n", failure.message.c_str());
    return 1;
  }
  const std::string source = TableSource(*picture, BaseName(argv[2]), drawing);
  // Written beside the target and renamed, so a failed run leaves no half file.
  const std::string output = argv[3];
  const std::string temporary = output + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << source;
    if (!out.flush()) {
      std::fprintf(stderr, "%s: cannot be written\n", temporary.c_str());
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::fprintf(stderr, "%s: cannot be written\n", output.c_str());
    return 1;
  }
  return 0;
}
