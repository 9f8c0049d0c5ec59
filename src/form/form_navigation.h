// The two application forms, run page by page from the first field to the
// end. They return only when the applicant aborts with Esc; a completed
// form writes the application file and ends the program on the closing
// screens.
#pragma once

#include <cstdint>
#include <vector>

#include "form/field_editor.h"
#include "form/form_model.h"
#include "output/art_class_picker.h"

void RunArtistForm(const ArtClassFlags& flags);
void RunBoardForm();

// Where the focus stands: page 1..pageCount (one past it once the form is
// complete) and form row 1..13.
struct FormFocus {
  int16_t page = 1;
  int16_t row = 1;
};

struct PageTurn {
  int16_t oldPage;
  int16_t newPage;
};

// What one move of the focus did besides moving it.
struct FocusMove {
  std::vector<PageTurn> slides;  // in order; at most one with the built-in tables
  bool done = false;             // the form is complete or aborted
};

// Moves the focus by the editor's result, skipping display rows.
FocusMove MoveFocus(const FormModel& model, FormFocus& focus, EditResult result);

// Shows page 1, fades in and lets the applicant edit until the form is
// complete (true) or aborted (false, after bringing the main screen back).
bool FillInForm(FormModel& model);
