// One application form: its pages, each with a title and 13 rows of prompt,
// answer and maximum length. Pages and rows count from 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "form/art_class_flags.h"

inline constexpr int kMaxFormPages = 7;
inline constexpr int kFormRows = 13;

// A field of the form by page and row; page 0: none.
struct FieldPlace {
  int16_t page = 0;
  int16_t row = 0;
};

// Texts are code page 437 bytes. Index 0 of every table is unused.
struct FormModel {
  int16_t pageCount = 0;
  std::array<std::string, kMaxFormPages + 1> title{};
  std::array<std::array<std::string, kFormRows + 1>, kMaxFormPages + 1> prompt{};
  std::array<std::array<std::string, kFormRows + 1>, kMaxFormPages + 1> answer{};
  std::array<std::array<int16_t, kFormRows + 1>, kMaxFormPages + 1> maxLength{};
  FieldPlace fileStemField;  // the answer that names the file (form/file_stem.h)
};

// One built-in page definition.
struct PageTableRow {
  const char* prompt;  // UTF-8 in the source; loaded as code page 437
  int16_t maxLength;
  bool namesFile = false;  // the answer names the application file
};

struct PageTable {
  const char* title;
  std::array<PageTableRow, kFormRows> rows;
};

// Copies the table's title, prompts and maximum lengths into the page, and
// where a row names the file, marks that field.
void LoadFormPage(FormModel& model, int page, const PageTable& table);

// An input row has a prompt and room for an answer; every other row is a
// display row (a blank spacer or a caption) that never takes the focus.
bool IsInputRow(const FormModel& model, int page, int row);

// The artist form: general pages, one page per chosen class in the order
// ansi, ascii, rip, vga, and the final page.
FormModel BuildArtistForm(const ArtClassFlags& flags);
FormModel BuildBoardForm();
