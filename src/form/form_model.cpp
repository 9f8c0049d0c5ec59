#include "form/form_model.h"

#include "platform/cp437.h"

void LoadFormPage(FormModel& model, int page, const PageTable& table) {
  model.title[page] = Utf8ToCp437(table.title);
  for (int row = 1; row <= kFormRows; ++row) {
    model.prompt[page][row] = Utf8ToCp437(table.rows[row - 1].prompt);
    model.maxLength[page][row] = table.rows[row - 1].maxLength;
  }
}

bool IsInputRow(const FormModel& model, int page, int row) {
  return !model.prompt[page][row].empty() && model.maxLength[page][row] > 0;
}

// The page tables come in a later change.
FormModel BuildArtistForm(const ArtClassFlags&) { return {}; }
FormModel BuildBoardForm() { return {}; }
