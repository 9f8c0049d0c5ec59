#include "support/emulated_terminal.h"

#include <vterm.h>

#include "platform/cp437.h"

namespace {

int SetTerminalProperty(VTermProp property, VTermValue* value, void* user) {
  auto* terminal = static_cast<EmulatedTerminal*>(user);
  if (property == VTERM_PROP_CURSORVISIBLE) terminal->cursorVisible = value->boolean != 0;
  if (property == VTERM_PROP_CURSORSHAPE) terminal->cursorShape = value->number;
  return 1;
}

const VTermScreenCallbacks kCallbacks = {
    nullptr, nullptr, nullptr, SetTerminalProperty, nullptr, nullptr, nullptr, nullptr,
};

VTermScreenCell CellAt(VTermScreen* screen, int row, int column) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
  return cell;
}

int32_t Packed(VTermScreen* screen, VTermColor colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  vterm_screen_convert_color_to_rgb(screen, &colour);
  return (colour.rgb.red << 16) | (colour.rgb.green << 8) | colour.rgb.blue;
}

int Index(VTermColor colour) { return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1; }

}  // namespace

int32_t PackedRgb(Rgb colour) { return (colour.red << 16) | (colour.green << 8) | colour.blue; }

EmulatedTerminal::EmulatedTerminal(int rows, int columns) {
  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_screen_reset(screen_, 1);
}

EmulatedTerminal::~EmulatedTerminal() { vterm_free(vterm_); }

void EmulatedTerminal::Feed(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

std::string EmulatedTerminal::TakeReplies() {
  std::string replies;
  char buffer[256];
  size_t length;
  while ((length = vterm_output_read(vterm_, buffer, sizeof buffer)) > 0) replies.append(buffer, length);
  return replies;
}

void EmulatedTerminal::Resize(int rows, int columns) { vterm_set_size(vterm_, rows, columns); }

char32_t EmulatedTerminal::GlyphAt(int row, int column) const { return CellAt(screen_, row, column).chars[0]; }

int32_t EmulatedTerminal::ForegroundAt(int row, int column) const {
  return Packed(screen_, CellAt(screen_, row, column).fg, true);
}

int32_t EmulatedTerminal::BackgroundAt(int row, int column) const {
  return Packed(screen_, CellAt(screen_, row, column).bg, false);
}

int EmulatedTerminal::ForegroundIndexAt(int row, int column) const { return Index(CellAt(screen_, row, column).fg); }

int EmulatedTerminal::BackgroundIndexAt(int row, int column) const { return Index(CellAt(screen_, row, column).bg); }

bool EmulatedTerminal::BlinkAt(int row, int column) const { return CellAt(screen_, row, column).attrs.blink != 0; }

std::string EmulatedTerminal::RowText(int row, int first, int last) const {
  std::string text;
  for (int column = first; column <= last; ++column) {
    const char32_t glyph = GlyphAt(row, column);
    AppendUtf8(text, glyph == 0 ? U' ' : glyph);
  }
  return text;
}

int EmulatedTerminal::CursorRow() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.row + 1;
}

int EmulatedTerminal::CursorColumn() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.col + 1;
}
