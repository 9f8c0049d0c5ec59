#include "form/form_navigation.h"

#include <string_view>
#include <utility>

#include "form/file_stem.h"
#include "form/form_screen.h"
#include "form/page_slide.h"
#include "platform/keys.h"
#include "screen/palette_fader.h"

namespace {

// Rows and pages outside the form count as input rows, so that a skip
// never walks off the tables.
bool IsDisplayRow(const FormModel& model, int page, int row) {
  if (page < 1 || page > model.pageCount || row < 1 || row > kFormRows) return false;
  return !IsInputRow(model, page, row);
}

void SkipForward(const FormModel& model, FormFocus& focus) {
  if (IsDisplayRow(model, focus.page, focus.row)) ++focus.row;
}

void SkipBackward(const FormModel& model, FormFocus& focus) {
  if (IsDisplayRow(model, focus.page, focus.row)) --focus.row;
}

// Row 13 of the page above, or the first input row of page 1 when there is
// no page above.
void WrapUpward(const FormModel& model, FormFocus& focus, FocusMove& move) {
  focus.row = 13;
  --focus.page;
  if (focus.page <= 0) {
    focus.page = 1;
    focus.row = 1;
    SkipForward(model, focus);
  } else {
    move.slides.push_back({static_cast<int16_t>(focus.page + 1), focus.page});
  }
}

// The first input row of a page: row 1, or row 3 after the two captions of
// the "Final Comments" pages.
void GoToFirstRow(const FormModel& model, FormFocus& focus) {
  focus.row = 1;
  SkipForward(model, focus);
  SkipForward(model, focus);
}

void NextFieldMove(const FormModel& model, FormFocus& focus, FocusMove& move) {
  if (focus.row < 13) {
    ++focus.row;
    SkipForward(model, focus);
  } else {
    focus.row = 1;
    ++focus.page;
    if (focus.page <= model.pageCount) SkipForward(model, focus);
    if (focus.page > model.pageCount) {
      move.done = true;
    } else {
      move.slides.push_back({static_cast<int16_t>(focus.page - 1), focus.page});
    }
  }
  if (focus.page <= model.pageCount) SkipForward(model, focus);
}

void PreviousFieldMove(const FormModel& model, FormFocus& focus, FocusMove& move) {
  if (focus.row > 1) {
    --focus.row;
    SkipBackward(model, focus);
  } else {
    WrapUpward(model, focus, move);
  }
  // Two display rows above the row left (the captions of "Final Comments"):
  // step over the second one too, and off the page when it was the top.
  if (focus.row == 0 || IsDisplayRow(model, focus.page, focus.row)) {
    --focus.row;
    if (focus.row <= 1) WrapUpward(model, focus, move);
  }
  if (focus.page <= model.pageCount) SkipForward(model, focus);
}

void NextPageMove(const FormModel& model, FormFocus& focus, FocusMove& move) {
  ++focus.page;
  if (focus.page > model.pageCount) {
    move.done = true;  // PgDn on the last page completes the form
    return;
  }
  GoToFirstRow(model, focus);
  move.slides.push_back({static_cast<int16_t>(focus.page - 1), focus.page});
}

void PreviousPageMove(const FormModel& model, FormFocus& focus, FocusMove& move) {
  if (focus.page == 1) {
    GoToFirstRow(model, focus);
    return;
  }
  --focus.page;
  GoToFirstRow(model, focus);
  move.slides.push_back({static_cast<int16_t>(focus.page + 1), focus.page});
}

// Leaving the last page forward with an abbreviation that cannot name the
// file: back to it instead, in one slide from the page left, so that the
// form is never finished without a file name.
bool HoldsAtFileStem(const FormModel& model, const FormFocus& left, FormFocus& focus, FocusMove& move) {
  const FieldPlace stem = model.fileStemField;
  if (stem.page < 1 || CanNameFile(model.answer[stem.page][stem.row])) return false;
  move.done = false;
  move.slides.clear();
  if (left.page != stem.page) move.slides.push_back({left.page, stem.page});
  focus = {stem.page, stem.row};
  return true;
}

// The rules of the focused field.
FieldRules RulesOf(const FormModel& model, const FormFocus& focus) {
  FieldRules rules;
  if (focus.page == model.fileStemField.page && focus.row == model.fileStemField.row) rules.refuses = IsBadStemByte;
  return rules;
}

// The keys that take the focus from where it stands to the field on the
// form row, as the focus moves; none when it stands there or cannot reach
// it on this page.
std::vector<std::string> KeysToRow(const FormModel& model, const FormFocus& from, int row) {
  const EditResult step = row > from.row ? EditResult::NextField : EditResult::PreviousField;
  std::vector<std::string> keys;
  FormFocus focus = from;
  while (focus.row != row && keys.size() < kFormRows) {
    const FocusMove move = MoveFocus(model, focus, step);
    if (move.done || !move.slides.empty() || focus.page != from.page) return {};
    keys.push_back(step == EditResult::NextField ? keys::kDown : keys::kUp);
  }
  return focus.row == row ? keys : std::vector<std::string>{};
}

// A tap on another field of the page, its prompt or its box, moves the
// focus there.
TapTargets FieldTaps(const FormModel& model, const FormFocus& focus) {
  TapTargets targets;
  for (int row = 1; row <= kFormRows; ++row) {
    if (row == focus.row || !IsInputRow(model, focus.page, row)) continue;
    std::vector<std::string> keys = KeysToRow(model, focus, row);
    if (keys.empty()) continue;
    const int screenRow = row + kFormRowOffset;
    const int boxEnd = static_cast<int>(model.prompt[focus.page][row].size()) + 2 + model.maxLength[focus.page][row];
    targets.push_back({screenRow, 1, screenRow, boxEnd, std::move(keys)});
  }
  return targets;
}

}  // namespace

FocusMove MoveFocus(const FormModel& model, FormFocus& focus, EditResult result) {
  FocusMove move;
  switch (result) {
    case EditResult::NextField:
      NextFieldMove(model, focus, move);
      break;
    case EditResult::PreviousField:
      PreviousFieldMove(model, focus, move);
      break;
    case EditResult::NextPage:
      NextPageMove(model, focus, move);
      break;
    case EditResult::PreviousPage:
      PreviousPageMove(model, focus, move);
      break;
    case EditResult::Abort:
      move.done = true;
      break;
  }
  return move;
}

bool FillInForm(FormModel& model) {
  FormFocus focus;
  PaintFormPage(1, model.pageCount, model);
  FadeIn();
  EditResult lastResult = EditResult::NextField;
  bool done = false;
  std::string_view notice;
  while (!done) {
    PaintFormPage(focus.page, model.pageCount, model);
    std::string& answer = model.answer[focus.page][focus.row];
    // The editor works on a copy, stored back whatever key ended it.
    std::string edited = answer;
    FieldRules rules = RulesOf(model, focus);
    rules.notice = std::exchange(notice, {});
    rules.taps = FieldTaps(model, focus);
    lastResult = EditField(focus.row + kFormRowOffset, static_cast<int>(model.prompt[focus.page][focus.row].size()) + 2,
                           model.maxLength[focus.page][focus.row], edited, rules);
    answer = edited;
    const FormFocus left = focus;
    FocusMove move = MoveFocus(model, focus, lastResult);
    if (move.done && lastResult != EditResult::Abort && HoldsAtFileStem(model, left, focus, move)) {
      notice = kFileStemNotice;
    }
    for (const PageTurn& turn : move.slides) SlidePage(turn.oldPage, turn.newPage, model);
    done = move.done;
  }
  return lastResult != EditResult::Abort;
}

std::optional<FormModel> RunArtistForm(const ArtClassFlags& flags) {
  FormModel model = BuildArtistForm(flags);
  if (!FillInForm(model)) return std::nullopt;
  return model;
}

std::optional<FormModel> RunBoardForm() {
  FormModel model = BuildBoardForm();
  if (!FillInForm(model)) return std::nullopt;
  return model;
}
