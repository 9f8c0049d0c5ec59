#include "form/form_screen.h"

#include <string>

#include "screen/art_images.h"
#include "screen/text_console.h"

namespace {

struct HelpPiece {
  std::string_view text;
  int foreground;
};

// "[ENTER] Next field   [↑/↓] Move between fields   [PgUp/PgDn] Move between pages":
// brackets and slashes in cyan, key names in bright white, words in light grey.
constexpr HelpPiece kKeyHelp[] = {
    {"[", 3},    {"ENTER", 15}, {"] ", 3}, {"Next field   ", 7},
    {"[", 3},    {"\x18", 15},  {"/", 3},  {"\x19", 15},
    {"] ", 3},   {"Move between fields   ", 7},
    {"[", 3},    {"PgUp", 15},  {"/", 3},  {"PgDn", 15},
    {"] ", 3},   {"Move between pages", 7},
};

// "Page " and the counter cut to five columns, eleven blanks, and the title
// right-aligned so that its last character stands in column 79.
std::string PageHeader(int page, int pageCount, const std::string& title) {
  std::string counter = std::to_string(page) + "/" + std::to_string(pageCount) + "     ";
  counter.resize(5);
  std::string right = std::string(80, ' ') + title;
  right = right.substr(right.size() - 58);
  return "Page " + counter + std::string(11, ' ') + right;
}

}  // namespace

void PaintFormFrame() {
  PaintHeaderImage();
  SetColor(8, 0);
  Locate(23, 1);
  PrintText(SeparatorLine, false);
  Locate(24, 1);
  // Column 80 stays unwritten, so the bar never scrolls the screen.
  for (const HelpPiece& piece : kKeyHelp) {
    SetColor(piece.foreground, 0);
    PrintText(piece.text, false);
  }
}

void PaintFormPage(int page, int pageCount, const FormModel& model) {
  Locate(7, 1);
  SetColor(8, 0);
  PrintText(SeparatorLine, true);
  SetColor(15, 0);
  PrintText(PageHeader(page, pageCount, model.title[page]), true);
  SetColor(8, 0);
  PrintText(SeparatorLine, true);
  for (int row = 1; row <= kFormRows; ++row) {
    SetColor(7);
    Locate(row + kFormRowOffset, 1);
    const std::string& prompt = model.prompt[page][row];
    PrintText(prompt + " ", false);
    if (IsInputRow(model, page, row)) {
      PaintFieldBox(row + kFormRowOffset, static_cast<int>(prompt.size()) + 2, model.maxLength[page][row],
                    model.answer[page][row]);
    }
  }
}

void PaintFieldBox(int screenRow, int column, int length, std::string_view value) {
  PaintFieldBoxWithBrackets(3, screenRow, column, length, value);
}

void PaintFieldBrackets(int screenRow, int column, int length) {
  Locate(screenRow, column - 1);
  PrintText("[", false);
  Locate(screenRow, column + length);
  PrintText("]", false);
}

// The "[" covers the blank after the prompt; dark grey dots fill what the
// value leaves of the field.
void PaintFieldBoxWithBrackets(int bracketForeground, int screenRow, int column, int length,
                               std::string_view value) {
  SetColor(bracketForeground, 0);
  PaintFieldBrackets(screenRow, column, length);
  SetColor(8, 0);
  Locate(screenRow, column);
  PrintText(std::string(length, '.'), false);
  SetColor(15, 0);
  Locate(screenRow, column);
  PrintText(value, false);
}
