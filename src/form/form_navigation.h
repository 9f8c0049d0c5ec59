// The two application forms, run page by page from the first field to the
// end. Each returns the filled form, or nothing when the applicant left it
// with Esc (everything typed is dropped with it).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "form/art_class_flags.h"
#include "form/field_editor.h"
#include "form/form_model.h"

std::optional<FormModel> RunArtistForm(const ArtClassFlags& flags);
std::optional<FormModel> RunBoardForm();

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

// What row 25 says when the form goes back to an abbreviation that cannot
// name the file.
inline constexpr std::string_view kFileStemNotice = "Type a 2-letter abbreviation: it names your application file.";

// Shows page 1, fades in and lets the applicant edit until the form is
// complete (true) or aborted (false). Leaving the last page forward with an
// abbreviation that cannot name the file goes back to it instead, with the
// notice on row 25.
bool FillInForm(FormModel& model);
