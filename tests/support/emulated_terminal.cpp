/*
 * Wraps a libvterm screen as a test terminal: program output goes in through Feed, and tests read
 * back cells, colours, cursor and replies. Feed holds back an open string, a cut UTF-8 character
 * or a short unfinished CSI until the next write, and handles keyboard-protocol pops itself.
 * libvterm passes CSI and OSC sequences it does not recognise to OnCsi and OnOsc, which call
 * KeyboardProtocol and Osc. Those append answers to replies_, and TakeReplies returns them ahead
 * of libvterm's own output. table_ holds all 256 palette colours as set, with 0 to 15 also pushed
 * into libvterm; defaultPalette_ keeps the construction-time colours for OSC 104.
 */
#include "support/emulated_terminal.h"

#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

// Records only cursor visibility and shape. It returns 1 for every property, including ones it
// ignores.
int SetTerminalProperty(VTermProp property, VTermValue* value, void* user) {
  auto* terminal = static_cast<EmulatedTerminal*>(user);
  if (property == VTERM_PROP_CURSORVISIBLE) terminal->cursorVisible = value->boolean != 0;
  if (property == VTERM_PROP_CURSORSHAPE) terminal->cursorShape = value->number;
  return 1;
}

// Only the property slot is filled, so no other screen event reaches this object.
const VTermScreenCallbacks kCallbacks = {
    nullptr, nullptr, nullptr, SetTerminalProperty, nullptr, nullptr, nullptr, nullptr,
};

// Tests use 1-based rows and columns while libvterm positions are 0-based, so (1,1) reads cell
// {0,0}.
VTermScreenCell CellAt(VTermScreen* screen, int row, int column) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
  return cell;
}

// Default colours come back as -1, distinct from any packed RGB value. Others are packed as
// 0xRRGGBB, e.g. red 0x12, green 0x34, blue 0x56 gives 0x123456.
int32_t Packed(VTermScreen* screen, VTermColor colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  vterm_screen_convert_color_to_rgb(screen, &colour);
  return (colour.rgb.red << 16) | (colour.rgb.green << 8) | colour.rgb.blue;
}

// Returns -1 for any colour libvterm does not hold as a palette index.
int Index(VTermColor colour) { return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1; }

}  // namespace

int32_t PackedRgb(Rgb colour) { return (colour.red << 16) | (colour.green << 8) | colour.blue; }

// Every OSC libvterm passes here is reported back to it as handled.
int OnOsc(const char* command, size_t length, void* user) {
  static_cast<EmulatedTerminal*>(user)->Osc(std::string_view(command, length));
  return 1;
}

// The keyboard protocol's sequences, which libvterm does not know.
int OnCsi(const char* leader, const long args[], int count, const char* intermediates, char command, void* user) {
  // Only a final u with a leader byte and no intermediates is taken. Returning 0 leaves every
  // other CSI unhandled.
  if (command != 'u' || leader == nullptr || leader[0] == '\0' || (intermediates != nullptr && intermediates[0] != '\0')) {
    return 0;
  }
  // A missing first argument becomes -1, and each leader applies its own default to it.
  const long argument = count > 0 && !CSI_ARG_IS_MISSING(args[0]) ? CSI_ARG(args[0]) : -1;
  static_cast<EmulatedTerminal*>(user)->KeyboardProtocol(leader[0], argument);
  return 1;
}

void EmulatedTerminal::KeyboardProtocol(char leader, long argument) {
  // With answersKeyboardQuery off, queries, pushes and pops are all ignored.
  if (!answersKeyboardQuery) return;
  if (leader == '?') {
    // A query is answered with the current flags as ESC [ ? flags u.
    replies_ += "\x1b[?" + std::to_string(KeyboardFlags()) + "u";
  } else if (leader == '>') {
    // A push records its mode, and a missing argument pushes 0.
    keyboardModes.push_back(static_cast<int>(argument < 0 ? 0 : argument));
  } else if (leader == '<') {
    // A pop removes as many entries as its argument asks, at least one, stopping at an empty
    // stack. E.g. a pop of 3 on two entries just empties it.
    for (long n = argument < 1 ? 1 : argument; n > 0 && !keyboardModes.empty(); --n) keyboardModes.pop_back();
  }
}

namespace {
// Only the CSI and OSC fallbacks are set.
const VTermParserCallbacks kFallbacks = {nullptr, nullptr, nullptr, OnCsi, OnOsc, nullptr, nullptr};

int HexValue(std::string_view digits) {
  int value = 0;
  for (char c : digits) {
    value = value * 16 + (c >= 'a' ? c - 'a' + 10 : c >= 'A' ? c - 'A' + 10 : c - '0');
  }
  // rgb:h, rgb:hh, rgb:hhh and rgb:hhhh all scale to 0-255.
  const int maximum = (1 << (4 * static_cast<int>(digits.size()))) - 1;
  // E.g. "f" gives 15*255/15 = 255, "80" gives 128, and "8000" gives 32768*255/65535 = 127. An
  // empty field has maximum 0 and gives 0.
  return maximum > 0 ? value * 255 / maximum : 0;
}
}  // namespace

EmulatedTerminal::EmulatedTerminal(int rows, int columns) {
  vterm_ = vterm_new(rows, columns);
  // Input is decoded as UTF-8, which is why Feed keeps a cut character back.
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  // The fallbacks receive the OSC and CSI sequences libvterm does not act on itself, such as OSC
  // 4, OSC 104 and CSI u.
  vterm_screen_set_unrecognised_fallbacks(screen_, &kFallbacks, this);
  vterm_screen_reset(screen_, 1);
  VTermState* state = vterm_obtain_state(vterm_);
  // Snapshots all 256 entries before any OSC can change them. table_ starts equal to the snapshot,
  // and OSC 104 restores from defaultPalette_.
  for (int entry = 0; entry < 256; ++entry) {
    VTermColor colour;
    vterm_state_get_palette_color(state, entry, &colour);
    vterm_screen_convert_color_to_rgb(screen_, &colour);
    defaultPalette_[entry] = (colour.rgb.red << 16) | (colour.rgb.green << 8) | colour.rgb.blue;
    table_[entry] = static_cast<int32_t>(defaultPalette_[entry]);
  }
}

void EmulatedTerminal::SetBoldIsBright(bool bright) {
  // When set, libvterm shows bold text in the bright colours.
  vterm_state_set_bold_highbright(vterm_obtain_state(vterm_), bright ? 1 : 0);
}

// OSC 4 (set or ask palette entries) and OSC 104 (the entries listed, or
// all, back to the built-in colours).
void EmulatedTerminal::Osc(std::string_view command) {
  VTermState* state = vterm_obtain_state(vterm_);
  // Matches "104" alone or followed by a list. "1040" does not match.
  if (command == "104" || command.starts_with("104;")) {
    bool reset[256] = {};
    std::string_view entries = command.substr(3);
    // With no list, every entry resets. Otherwise only the listed ones reset, e.g. 104;1;300;5
    // resets 1 and 5 and skips 300.
    for (bool& entry : reset) entry = entries.empty();
    while (entries.starts_with(';')) {
      entries.remove_prefix(1);
      const int entry = std::atoi(std::string(entries.substr(0, entries.find(';'))).c_str());
      if (entry >= 0 && entry < 256) reset[entry] = true;
      // Steps past the number to the next ';' or to the end.
      entries.remove_prefix(std::min(entries.size(), entries.find(';')));
    }
    for (int entry = 0; entry < 256; ++entry) {
      if (!reset[entry]) continue;
      table_[entry] = static_cast<int32_t>(defaultPalette_[entry]);
      VTermColor colour;
      vterm_color_rgb(&colour, (defaultPalette_[entry] >> 16) & 0xFF, (defaultPalette_[entry] >> 8) & 0xFF,
                      defaultPalette_[entry] & 0xFF);
      // Restores both table_ and libvterm's palette, for all 256 entries.
      vterm_state_set_palette_color(state, entry, &colour);
    }
    // A reset zeroes the count of changed entries and adds one to paletteResets.
    paletteEntriesChanged = 0;
    ++paletteResets;
    return;
  }
  if (!command.starts_with("4;")) return;
  command.remove_prefix(2);
  std::vector<std::string_view> fields;
  // Splits the command into fields, e.g. 1;?;2;rgb:ff/00/00 gives 1, ?, 2 and rgb:ff/00/00.
  while (!command.empty()) {
    const size_t semicolon = command.find(';');
    fields.push_back(command.substr(0, semicolon));
    command.remove_prefix(semicolon == std::string_view::npos ? command.size() : semicolon + 1);
  }
  // Fields are taken in index/value pairs. The i + 1 bound drops a trailing unpaired field.
  for (size_t i = 0; i + 1 < fields.size(); i += 2) {
    const int entry = std::atoi(std::string(fields[i]).c_str());
    if (entry < 0 || entry > 255) continue;
    if (fields[i + 1] == "?") {
      // A query is skipped when answers are off, when only single queries are answered and more
      // than one pair came, or when only 0 to 15 are answered and the entry is higher.
      if (!answersPaletteQueries || (answersOnlySinglePaletteQueries && fields.size() > 2)) continue;
      if (answersOnlyThe16 && entry >= 16) continue;
      const int32_t colour = PaletteEntry(entry);
      const int red = (colour >> 16) & 0xFF, green = (colour >> 8) & 0xFF, blue = colour & 0xFF;
      char answer[64];
      // Each 8-bit channel is sent as four hex digits by repeating it, e.g. 0xAB as abab. The
      // answer is closed with ESC backslash.
      std::snprintf(answer, sizeof answer, "\x1b]4;%d;rgb:%02x%02x/%02x%02x/%02x%02x\x1b\\", entry, red, red, green,
                    green, blue, blue);
      replies_ += answer;
      continue;
    }
    std::string_view value = fields[i + 1];
    if (!value.starts_with("rgb:")) continue;
    value.remove_prefix(4);
    const size_t first = value.find('/'), second = value.rfind('/');
    // The value needs two distinct slashes; with one or none the pair is skipped.
    if (first == std::string_view::npos || first == second) continue;
    VTermColor colour;
    vterm_color_rgb(&colour, static_cast<uint8_t>(HexValue(value.substr(0, first))),
                    static_cast<uint8_t>(HexValue(value.substr(first + 1, second - first - 1))),
                    static_cast<uint8_t>(HexValue(value.substr(second + 1))));
    // libvterm's palette gets entries 0 to 15 only. Entries from 16 live just in table_, which
    // Shown and PaletteEntry read.
    if (entry < 16) vterm_state_set_palette_color(state, entry, &colour);
    table_[entry] = (colour.rgb.red << 16) | (colour.rgb.green << 8) | colour.rgb.blue;
    ++paletteEntriesChanged;
  }
}

int32_t EmulatedTerminal::PaletteEntry(int entry) const {
  // Entries from 16 come from table_. Below that, it reads libvterm's live palette, which Osc
  // keeps in step.
  if (entry >= 16) return table_[entry];
  VTermColor colour;
  vterm_state_get_palette_color(vterm_obtain_state(vterm_), entry, &colour);
  vterm_screen_convert_color_to_rgb(screen_, &colour);
  return (colour.rgb.red << 16) | (colour.rgb.green << 8) | colour.rgb.blue;
}

EmulatedTerminal::~EmulatedTerminal() { vterm_free(vterm_); }

// A colour as shown: an entry of the 256-colour table as it was set.
int32_t EmulatedTerminal::Shown(int row, int column, bool foreground) const {
  const VTermScreenCell cell = CellAt(screen_, row, column);
  const VTermColor colour = foreground ? cell.fg : cell.bg;
  // Indexed colours from 16 use table_, since OSC 4 does not set them in libvterm. Colours 0 to
  // 15, RGB and default go through Packed, with defaults giving -1.
  if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx >= 16) return table_[colour.indexed.idx];
  return Packed(screen_, colour, foreground);
}

namespace {
// Where the string (OSC, DCS, APC, PM) that the bytes end inside of begins,
// or npos when they do not end inside one.
size_t OpenStringStart(std::string_view bytes) {
  size_t start = std::string_view::npos;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (start == std::string_view::npos) {
      // ESC followed by ], P, _ or ^ opens a string, and the i++ skips the introducer.
      if (c == '\x1b' && i + 1 < bytes.size() && std::string_view("]P_^").find(bytes[i + 1]) != std::string_view::npos) {
        start = i++;
      } else if (c == '\x1b' && i + 1 == bytes.size()) {
        return i;  // an ESC whose next byte is still to come
      }
    } else if (c == '\a' && bytes[start + 1] == ']') {
      start = std::string_view::npos;
    } else if (c == '\x1b') {
      // An ESC as the last byte may begin ESC backslash, so the string stays open.
      if (i + 1 == bytes.size()) return start;
      // Any other ESC ends the string, and ESC backslash also consumes its backslash. E.g. for
      // "x", ESC, "]4;1;?" the result is 1.
      if (bytes[i + 1] == '\\') ++i;
      start = std::string_view::npos;
    }
  }
  return start;
}
}  // namespace

// libvterm (0.1) loses the answer to a string that arrives in two writes,
// so a string still open at the end of the bytes waits for the rest of it.
void EmulatedTerminal::Feed(std::string_view bytes) {
  // Bytes held back last time go first, so a sequence split across writes is seen whole.
  std::string joined = std::move(heldBack_);
  heldBack_.clear();
  joined.append(bytes);
  const size_t open = OpenStringStart(joined);
  // complete is the number of bytes sent to libvterm in this call.
  size_t complete = open == std::string_view::npos ? joined.size() : open;
  // Nor does it take a UTF-8 character cut in two: its start waits too.
  for (size_t back = 1; back <= 3 && back <= complete; ++back) {
    const auto byte = static_cast<uint8_t>(joined[complete - back]);
    if (byte < 0x80) break;
    if (byte >= 0xC0) {
      // E.g. a lone lead byte 0xE2 at the end has length 3 > back 1, so it waits. A whole E2 82 AC
      // reaches its lead at back 3, which is not less than length 3, so it is kept.
      const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
      if (length > back) complete -= back;
      break;
    }
  }
  // libvterm drops a CSI with the leader < before its fallbacks see it:
  // the keyboard protocol's pop is read here, and one still arriving waits.
  const size_t csi = joined.rfind("\x1b[", complete);
  // A trailing ESC [ followed only by '<' and digits, under 16 bytes, may be an unfinished pop and
  // waits. A finished CSI has its final byte before complete, so it is sent.
  if (csi != std::string::npos && csi + 2 <= complete &&
      joined.find_first_not_of("<0123456789", csi + 2) >= complete && complete - csi < 16) {
    complete = csi;
  }
  // Each ESC [ < digits u before complete is a pop, and no digits gives -1, which KeyboardProtocol
  // treats as 1. The bytes are still written to libvterm afterwards.
  for (size_t at = joined.find("\x1b[<"); at < complete; at = joined.find("\x1b[<", at + 1)) {
    const size_t end = joined.find_first_not_of("0123456789", at + 3);
    if (end >= complete || joined[end] != 'u') continue;
    KeyboardProtocol('<', end > at + 3 ? std::atol(joined.substr(at + 3, end - at - 3).c_str()) : -1);
  }
  // Everything from complete on waits for the next Feed.
  heldBack_ = joined.substr(complete);
  vterm_input_write(vterm_, joined.data(), complete);
}

std::string EmulatedTerminal::TakeReplies() {
  // Replies made here come first, then libvterm's output buffer, drained 256 bytes at a time.
  std::string replies = std::move(replies_);
  replies_.clear();
  char buffer[256];
  size_t length;
  while ((length = vterm_output_read(vterm_, buffer, sizeof buffer)) > 0) replies.append(buffer, length);
  return replies;
}

void EmulatedTerminal::Resize(int rows, int columns) { vterm_set_size(vterm_, rows, columns); }

// Returns only the first code point, which is 0 for a cell never written.
char32_t EmulatedTerminal::GlyphAt(int row, int column) const { return CellAt(screen_, row, column).chars[0]; }

int32_t EmulatedTerminal::ForegroundAt(int row, int column) const {
  return Shown(row, column, true);
}

int32_t EmulatedTerminal::BackgroundAt(int row, int column) const {
  return Shown(row, column, false);
}

int EmulatedTerminal::ForegroundIndexAt(int row, int column) const { return Index(CellAt(screen_, row, column).fg); }

int EmulatedTerminal::BackgroundIndexAt(int row, int column) const { return Index(CellAt(screen_, row, column).bg); }

bool EmulatedTerminal::BlinkAt(int row, int column) const { return CellAt(screen_, row, column).attrs.blink != 0; }

std::string EmulatedTerminal::RowText(int row, int first, int last) const {
  std::string text;
  for (int column = first; column <= last; ++column) {
    const char32_t glyph = GlyphAt(row, column);
    // Unwritten cells read as spaces, and the text is built as UTF-8.
    AppendUtf8(text, glyph == 0 ? U' ' : glyph);
  }
  return text;
}

int EmulatedTerminal::CursorRow() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  // Cursor positions are returned 1-based, matching the cell accessors.
  return position.row + 1;
}

int EmulatedTerminal::CursorColumn() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.col + 1;
}
