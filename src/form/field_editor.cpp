/*
 * Edits one form field on screen. Each pass redraws the field box, waits for a key or a tap, and
 * moves a cursor or changes the caller's string in place, until a navigation key decides the
 * result. A notice, if one is given, is painted on its row before the first key and blanked by any
 * key. Refused characters ring the bell, and accepted ones are inserted at the cursor and faded
 * in.
 */
#include "form/field_editor.h"

#include <optional>

#include "form/form_screen.h"
#include "platform/keys.h"
#include "screen/text_console.h"

namespace {

// A typed character comes up from dark grey through light grey to white.
// Only the new character is printed; the text behind it shows shifted at
// the next redraw of the field.
void FadeInCharacter(int screenRow, int column, char character) {
  const int foregrounds[] = {8, 7, 15};
  for (int step = 0; step < 3; ++step) {
    if (step > 0) SpinDelay(kFadeDelaySteps);
    SetColor(foregrounds[step]);
    Locate(screenRow, column, 0);
    PrintText(std::string(1, character), false);
  }
}

bool IsTypedCharacter(const std::string& key) {
  if (key.size() != 1) return false;
  const auto code = static_cast<uint8_t>(key[0]);
  // Longer key names such as arrows never count as typed, and neither do control codes or 255.
  return code >= 32 && code <= 254;
}

// The notice from column 2, or blanks over it; never column 80, so that
// the screen does not scroll.
void PaintNotice(std::string_view notice) {
  // Starting at column 2, 78 characters end at column 79; a longer notice is cut, and an empty one
  // prints 78 blanks.
  const size_t width = 78;
  std::string line(notice.substr(0, width));
  line.resize(width, ' ');
  SetColor(11, 0);
  Locate(kNoticeRow, 2);
  PrintText(line, false);
}

}  // namespace

EditResult EditField(int screenRow, int column, int length, std::string& value, const FieldRules& rules) {
  // The cursor starts after the last character and stays within 0 to value.size().
  size_t cursor = value.size();
  std::optional<EditResult> result;
  bool noticeShown = !rules.notice.empty();
  if (noticeShown) {
    Locate(std::nullopt, std::nullopt, 0);
    PaintNotice(rules.notice);
  }
  while (!result) {
    Locate(std::nullopt, std::nullopt, 0);
    PaintFieldBoxWithBrackets(11, screenRow, column, length, value);
    Locate(screenRow, column + static_cast<int>(cursor), 1);
    const std::string key = WaitForKeyOrTap(rules.taps);
    // Any key, even a navigation key, clears the notice; the cursor is then placed back, since
    // painting moved it.
    if (noticeShown) {
      noticeShown = false;
      Locate(std::nullopt, std::nullopt, 0);
      PaintNotice("");
      Locate(screenRow, column + static_cast<int>(cursor), 1);
    }
    if (key == keys::kLeft) {
      if (cursor >= 1) --cursor;
    } else if (key == keys::kRight) {
      if (cursor < value.size()) ++cursor;
    } else if (key == keys::kDel) {
      if (cursor < value.size()) value.erase(cursor, 1);
    } else if (key == keys::kBackspace) {
      // Moves left first and then erases the character now under the cursor; at the start it does
      // nothing.
      if (cursor >= 1) value.erase(--cursor, 1);
    } else if (key == keys::kEnd) {
      cursor = value.size();
    } else if (key == keys::kHome) {
      cursor = 0;
    } else if (key == keys::kUp) {
      result = EditResult::PreviousField;
    } else if (key == keys::kDown || key == keys::kEnter) {
      result = EditResult::NextField;
    } else if (key == keys::kEsc) {
      result = EditResult::Abort;
    } else if (key == keys::kPgDn) {
      result = EditResult::NextPage;
    } else if (key == keys::kPgUp) {
      result = EditResult::PreviousPage;
    } else if (IsTypedCharacter(key) && rules.refuses && rules.refuses(key[0])) {
      Beep();
    } else if (IsTypedCharacter(key)) {
      // A full field swallows the character.
      if (static_cast<int>(value.size()) < length) {
        value.insert(cursor, 1, key[0]);
        ++cursor;
        // The cursor has already moved on, so the character sits one column back: column 10 with
        // the cursor at 3 before the key puts it at column 13.
        FadeInCharacter(screenRow, column + static_cast<int>(cursor) - 1, key[0]);
      }
    }
  }
  Locate(std::nullopt, std::nullopt, 0);
  // The brackets are drawn again in colour 3 on black once the field is left, not in the 11 used
  // while it is edited.
  SetColor(3, 0);
  PaintFieldBrackets(screenRow, column, length);
  return *result;
}
