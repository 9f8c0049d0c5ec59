/*
 * Fills a FormModel from built-in page tables: text converted to code page 437, the maximum
 * lengths copied and the field that names the file recorded. The artist form's page count depends
 * on the chosen classes, while the board form always has four pages.
 */
#include "form/form_model.h"

#include "form/page_tables.h"
#include "platform/cp437.h"

void LoadFormPage(FormModel& model, int page, const PageTable& table) {
  model.title[page] = Utf8ToCp437(table.title);
  // Model row r takes table entry r-1, because index 0 of the model is unused; when more than one
  // row names the file, the last one loaded wins.
  for (int row = 1; row <= kFormRows; ++row) {
    model.prompt[page][row] = Utf8ToCp437(table.rows[row - 1].prompt);
    model.maxLength[page][row] = table.rows[row - 1].maxLength;
    if (table.rows[row - 1].namesFile) model.fileStemField = {static_cast<int16_t>(page), static_cast<int16_t>(row)};
  }
}

bool IsInputRow(const FormModel& model, int page, int row) {
  return !model.prompt[page][row].empty() && model.maxLength[page][row] > 0;
}

FormModel BuildArtistForm(const ArtClassFlags& flags) {
  FormModel model;
  // Each chosen flag adds one page to the two general pages and the final one: ansi and vga chosen
  // give 5 pages.
  model.pageCount = static_cast<int16_t>(flags.ansi + flags.ascii + flags.rip + flags.vga + 3);
  LoadFormPage(model, 1, kGeneralInfo);
  LoadFormPage(model, 2, kSceneInformation);
  // Starts at the last general page, so each ++page takes the next free number and the final page
  // lands on pageCount.
  int page = 2;
  if (flags.ansi != 0) LoadFormPage(model, ++page, kAnsiArtInformation);
  if (flags.ascii != 0) LoadFormPage(model, ++page, kAsciiArtInformation);
  if (flags.rip != 0) LoadFormPage(model, ++page, kRipArtInformation);
  if (flags.vga != 0) LoadFormPage(model, ++page, kVgaArtInformation);
  LoadFormPage(model, ++page, kArtistFinalComments);
  return model;
}

FormModel BuildBoardForm() {
  FormModel model;
  model.pageCount = 4;
  LoadFormPage(model, 1, kSysOpGeneralInfo);
  LoadFormPage(model, 2, kBoardInformation);
  LoadFormPage(model, 3, kMoreBoardInformation);
  LoadFormPage(model, 4, kBoardFinalComments);
  return model;
}
