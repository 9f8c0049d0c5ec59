#include "terminal/input/key_decoder.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/letter_folding.h"

namespace {

// The PC's scan codes for an extended key, plain and with each modifier
// (Shift gives the plain code, as the BIOS does for the grey keys).
struct ExtendedKey {
  uint8_t plain, shift, ctrl, alt;
};

constexpr ExtendedKey kHome{keys::scan::kHome, keys::scan::kHome, 119, 151};
constexpr ExtendedKey kUp{keys::scan::kUp, keys::scan::kUp, 141, 152};
constexpr ExtendedKey kPgUp{keys::scan::kPgUp, keys::scan::kPgUp, 132, 153};
constexpr ExtendedKey kLeft{keys::scan::kLeft, keys::scan::kLeft, 115, 155};
constexpr ExtendedKey kCentre{keys::scan::kCentre, keys::scan::kCentre, 143, 0};
constexpr ExtendedKey kRight{keys::scan::kRight, keys::scan::kRight, 116, 157};
constexpr ExtendedKey kEnd{keys::scan::kEnd, keys::scan::kEnd, 117, 159};
constexpr ExtendedKey kDown{keys::scan::kDown, keys::scan::kDown, 145, 160};
constexpr ExtendedKey kPgDn{keys::scan::kPgDn, keys::scan::kPgDn, 118, 161};
constexpr ExtendedKey kIns{keys::scan::kIns, keys::scan::kIns, 146, 162};
constexpr ExtendedKey kDel{keys::scan::kDel, keys::scan::kDel, 147, 163};
constexpr ExtendedKey kShiftTab{keys::scan::kShiftTab, keys::scan::kShiftTab, keys::scan::kShiftTab,
                                keys::scan::kShiftTab};

constexpr ExtendedKey FunctionKey(int n) {
  if (n == 11) return {133, 135, 137, 139};
  if (n == 12) return {134, 136, 138, 140};
  const auto k = static_cast<uint8_t>(n - 1);
  return {static_cast<uint8_t>(keys::scan::kF1 + k), static_cast<uint8_t>(84 + k), static_cast<uint8_t>(94 + k),
          static_cast<uint8_t>(104 + k)};
}

// Modifier bits as xterm counts them: the parameter is 1 + these bits.
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;

// Final bytes of CSI and SS3 cursor-pad keys (xterm normal and application
// mode, with or without a modifier parameter).
struct FinalKey {
  char final;
  ExtendedKey key;
  int modifiers;  // modifiers the form itself carries (rxvt's lower-case arrows)
};

constexpr FinalKey kCsiFinals[] = {
    {'A', kUp, 0},           {'B', kDown, 0},         {'C', kRight, 0},        {'D', kLeft, 0},
    {'H', kHome, 0},         {'F', kEnd, 0},          {'E', kCentre, 0},       {'G', kCentre, 0},
    {'P', FunctionKey(1), 0}, {'Q', FunctionKey(2), 0}, {'R', FunctionKey(3), 0}, {'S', FunctionKey(4), 0},
    {'Z', kShiftTab, 0},     {'a', kUp, kShift},      {'b', kDown, kShift},    {'c', kRight, kShift},
    {'d', kLeft, kShift},
};

constexpr FinalKey kSs3Finals[] = {
    {'A', kUp, 0},           {'B', kDown, 0},         {'C', kRight, 0},        {'D', kLeft, 0},
    {'H', kHome, 0},         {'F', kEnd, 0},          {'E', kCentre, 0},       {'P', FunctionKey(1), 0},
    {'Q', FunctionKey(2), 0}, {'R', FunctionKey(3), 0}, {'S', FunctionKey(4), 0}, {'a', kUp, kCtrl},
    {'b', kDown, kCtrl},     {'c', kRight, kCtrl},    {'d', kLeft, kCtrl},
};

// The keypad in application mode (SS3 and a letter) types its characters.
constexpr struct {
  char final;
  char typed;
} kKeypadFinals[] = {
    {'M', '\r'}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'}, {'n', '.'}, {'o', '/'}, {'X', '='},
    {'p', '0'},  {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'}, {'u', '5'}, {'v', '6'}, {'w', '7'},
    {'x', '8'},  {'y', '9'},
};

// CSI number ~ forms: VT220 and xterm, rxvt (7 and 8, its shifted F-keys
// from 25), the Linux console, tmux and screen (1 and 4).
struct TildeKey {
  int number;
  ExtendedKey key;
  int modifiers;
};

constexpr TildeKey kTildeKeys[] = {
    {1, kHome, 0},
    {2, kIns, 0},
    {3, kDel, 0},
    {4, kEnd, 0},
    {5, kPgUp, 0},
    {6, kPgDn, 0},
    {7, kHome, 0},
    {8, kEnd, 0},
    {11, FunctionKey(1), 0},
    {12, FunctionKey(2), 0},
    {13, FunctionKey(3), 0},
    {14, FunctionKey(4), 0},
    {15, FunctionKey(5), 0},
    {17, FunctionKey(6), 0},
    {18, FunctionKey(7), 0},
    {19, FunctionKey(8), 0},
    {20, FunctionKey(9), 0},
    {21, FunctionKey(10), 0},
    {23, FunctionKey(11), 0},
    {24, FunctionKey(12), 0},
    {25, FunctionKey(3), kShift},
    {26, FunctionKey(4), kShift},
    {28, FunctionKey(5), kShift},
    {29, FunctionKey(6), kShift},
    {31, FunctionKey(7), kShift},
    {32, FunctionKey(8), kShift},
    {33, FunctionKey(9), kShift},
    {34, FunctionKey(10), kShift},
};

// The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
constexpr char kLinuxFunctionFinals[] = "ABCDE";

// Alt with a character key: the PC gives a zero byte and the key's scan code.
constexpr struct {
  char typed;
  uint8_t scan;
} kAltScanCodes[] = {
    {'q', 16}, {'w', 17}, {'e', 18}, {'r', 19}, {'t', 20}, {'y', 21}, {'u', 22}, {'i', 23}, {'o', 24},
    {'p', 25}, {'[', 26}, {']', 27}, {'a', 30}, {'s', 31}, {'d', 32}, {'f', 33}, {'g', 34}, {'h', 35},
    {'j', 36}, {'k', 37}, {'l', 38}, {';', 39}, {'\'', 40}, {'`', 41}, {'\\', 43}, {'z', 44}, {'x', 45},
    {'c', 46}, {'v', 47}, {'b', 48}, {'n', 49}, {'m', 50}, {',', 51}, {'.', 52}, {'/', 53}, {'1', 120},
    {'2', 121}, {'3', 122}, {'4', 123}, {'5', 124}, {'6', 125}, {'7', 126}, {'8', 127}, {'9', 128},
    {'0', 129}, {'-', 130}, {'=', 131}, {'\r', 28}, {'\t', 165},
};

constexpr uint8_t kAltBackspaceScan = 14;
constexpr uint8_t kCtrlAtScan = 3;  // Ctrl+2 (Ctrl+@, Ctrl+Space): byte 0 from the terminal

constexpr char kBel = 0x07;
constexpr char kCan = 0x18;
constexpr char kSub = 0x1A;
constexpr char kEsc = 0x1B;
constexpr std::string_view kPasteEnd = "\x1b[201~";
// A CSI this long without its final byte is garbage, not a key. Device
// attributes with many features run to some forty bytes.
constexpr size_t kLongestSequence = 256;
// An answer string longer than this is no answer to any question asked.
constexpr size_t kLongestString = 4096;
// The bytes after ESC that open a string: OSC, DCS, APC, PM, SOS.
constexpr std::string_view kStringIntroducers = "]P_^X";

using keys::Extended;

// What one step of the scan found at the front of the buffer.
struct Token {
  size_t length = 0;    // 0: the bytes so far may still grow into something
  std::string key;      // empty: swallowed
  bool report = false;  // the bytes are one whole answer from the terminal
};

Token Incomplete() { return {}; }
Token Swallow(size_t length) { return {length, {}}; }
Token Key(size_t length, std::string key) { return {length, std::move(key)}; }
Token Report(size_t length) { return {length, {}, true}; }

std::string ModifiedKey(const ExtendedKey& key, int modifiers) {
  uint8_t scan = key.plain;
  if ((modifiers & (kAlt | kMeta)) != 0) {
    scan = key.alt;
  } else if ((modifiers & kCtrl) != 0) {
    scan = key.ctrl;
  } else if ((modifiers & kShift) != 0) {
    scan = key.shift;
  }
  return scan == 0 ? std::string{} : Extended(scan);
}

// The modifier bits of an xterm modifier parameter (1 + bits; 0 or absent: none).
int ModifierBits(int parameter) { return parameter > 1 ? parameter - 1 : 0; }

std::string AltKey(uint8_t typed) {
  if (typed >= 'A' && typed <= 'Z') typed = static_cast<uint8_t>(typed - 'A' + 'a');
  for (const auto& entry : kAltScanCodes) {
    if (static_cast<uint8_t>(entry.typed) == typed) return Extended(entry.scan);
  }
  return {};
}

// A single byte below 128 as the key table reads it.
std::string ByteKey(const KeyDecoder& decoder, uint8_t byte) {
  if (byte == decoder.eraseCharacter || byte == keys::kBackspaceByte) return keys::kBackspace;
  if (byte == 127) return Extended(kDel.plain);  // Del where Backspace sends 8
  if (byte == 0) return Extended(kCtrlAtScan);
  return std::string(1, static_cast<char>(byte));
}

// A character as code page 437 types it, folded where it has no such
// character; with no form at all nothing is typed and the bell is wanted.
// (A fold of several letters is split into keys as it is queued.)
std::string FoldedKey(KeyDecoder& decoder, char32_t codePoint) {
  std::string typed = FoldToCp437(codePoint);
  if (typed.empty()) decoder.bellWanted = true;
  return typed;
}

// A UTF-8 character at the front, as code page 437 types it.
Token Utf8Key(KeyDecoder& decoder, std::string_view buf) {
  const Utf8Character character = NextUtf8Character(buf);
  if (character.length == 0) return Incomplete();
  if (character.codePoint < 0) return Swallow(character.length);
  return Key(character.length, FoldedKey(decoder, static_cast<char32_t>(character.codePoint)));
}

// A byte of 128 or more outside an escape sequence: itself from a code page
// 437 terminal, else the start of a UTF-8 character.
Token HighByteKey(KeyDecoder& decoder, std::string_view buf) {
  if (decoder.cp437Input) return Key(1, std::string(1, buf[0]));
  return Utf8Key(decoder, buf);
}

// A character key with modifiers, as modifyOtherKeys (CSI 27;m;c~) and the
// CSI c;m u form report it.
std::string CharacterWithModifiers(KeyDecoder& decoder, long codePoint, int modifiers) {
  if (codePoint <= 0 || codePoint > 0x10FFFF) return {};
  if ((modifiers & (kAlt | kMeta)) != 0) return codePoint < 128 ? AltKey(static_cast<uint8_t>(codePoint)) : "";
  if ((modifiers & kCtrl) != 0) {
    if ((codePoint >= 'a' && codePoint <= 'z') || (codePoint >= 'A' && codePoint <= 'Z')) {
      return std::string(1, static_cast<char>(codePoint & 0x1F));
    }
    // The control characters the legacy forms send for these: Ctrl-[ is
    // Esc, Ctrl-Space and Ctrl-@ the zero byte.
    if (codePoint == ' ' || (codePoint >= '@' && codePoint <= '_')) {
      return ByteKey(decoder, static_cast<uint8_t>(codePoint & 0x1F));
    }
  }
  if (codePoint < 128) return ByteKey(decoder, static_cast<uint8_t>(codePoint));
  return FoldedKey(decoder, static_cast<char32_t>(codePoint));
}

// The keyboard protocol's numbers for the keypad's keys in its
// disambiguate mode: 57399-57416 type a character, 57417-57427 are the
// cursor pad's keys.
constexpr long kProtocolKeypadFirst = 57399;
constexpr char kProtocolKeypadTyped[] = "0123456789./*-+\r=,";
constexpr ExtendedKey kProtocolKeypadKeys[] = {kLeft, kRight, kUp,  kDown, kPgUp,  kPgDn,
                                               kHome, kEnd,   kIns, kDel,  kCentre};
// Codes from here on (the private use area) name keys without a character
// of their own: F13 and up, media keys, lone modifiers.
constexpr long kProtocolFunctionFirst = 0xE000;
constexpr long kProtocolFunctionLast = 0xF8FF;

// The first number of each field of the keyboard protocol's
// code:alternates ; modifiers:event ; text: only those count here.
std::vector<long> FirstSubfields(std::string_view parameters) {
  std::vector<long> numbers;
  while (true) {
    const size_t semicolon = parameters.find(';');
    const std::string_view field = parameters.substr(0, semicolon);
    numbers.push_back(ParameterNumbers(field.substr(0, field.find(':')))[0]);
    if (semicolon == std::string_view::npos) return numbers;
    parameters.remove_prefix(semicolon + 1);
  }
}

// A release (modifiers:3) is no key press; a press or a repeat is.
bool IsRelease(std::string_view parameters) {
  const size_t semicolon = parameters.find(';');
  if (semicolon == std::string_view::npos) return false;
  std::string_view field = parameters.substr(semicolon + 1);
  field = field.substr(0, field.find(';'));
  const size_t colon = field.find(':');
  return colon != std::string_view::npos && ParameterNumbers(field.substr(colon + 1))[0] == 3;
}

// CSI code ; modifiers u: the keyboard protocol (its disambiguate mode sends
// Esc as CSI 27 u, and Enter, Tab and Backspace with modifiers, the keypad
// and the keys the legacy forms lack this way) and xterm's CSI c;m u form
// of modifyOtherKeys alike.
std::string ProtocolKey(KeyDecoder& decoder, std::string_view parameters) {
  const std::vector<long> fields = FirstSubfields(parameters);
  const long code = fields[0];
  const int modifiers = ModifierBits(fields.size() > 1 ? static_cast<int>(fields[1]) : 0);
  if (IsRelease(parameters)) return {};
  const bool alt = (modifiers & (kAlt | kMeta)) != 0;
  switch (code) {
    case 27:
      return keys::kEsc;
    case 13:
      return alt ? AltKey('\r') : keys::kEnter;
    case 9:
      if ((modifiers & kShift) != 0) return Extended(kShiftTab.plain);
      return alt ? AltKey('\t') : keys::kTab;
    case 8:
    case 127:
      return alt ? Extended(kAltBackspaceScan) : keys::kBackspace;
    default:
      break;
  }
  const long keypad = code - kProtocolKeypadFirst;
  constexpr long kTypedKeys = sizeof kProtocolKeypadTyped - 1;
  if (keypad >= 0 && keypad < kTypedKeys) {
    return CharacterWithModifiers(decoder, static_cast<unsigned char>(kProtocolKeypadTyped[keypad]), modifiers);
  }
  if (keypad >= kTypedKeys && keypad < kTypedKeys + static_cast<long>(std::size(kProtocolKeypadKeys))) {
    return ModifiedKey(kProtocolKeypadKeys[keypad - kTypedKeys], modifiers);
  }
  if (code >= kProtocolFunctionFirst && code <= kProtocolFunctionLast) return {};
  return CharacterWithModifiers(decoder, code, modifiers);
}

std::string CsiKey(KeyDecoder& decoder, std::string_view parameters, char final) {
  if (!parameters.empty() && std::strchr("<=>?", parameters[0]) != nullptr) return {};  // private: no key
  const std::vector<long> numbers = ParameterNumbers(parameters);
  const int modifiers = ModifierBits(numbers.size() > 1 ? static_cast<int>(numbers[1]) : 0);
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    if (final == '~' && numbers[0] == 200) {
      decoder.paste = PasteState{};
      decoder.paste.active = true;
      return {};
    }
    if (final == '~' && numbers[0] == 27 && numbers.size() == 3) {
      return CharacterWithModifiers(decoder, numbers[2], ModifierBits(static_cast<int>(numbers[1])));
    }
    // rxvt marks Ctrl with ^, Shift with $ and both with @.
    const int suffix = final == '^' ? kCtrl : final == '$' ? kShift : final == '@' ? kCtrl | kShift : 0;
    for (const TildeKey& entry : kTildeKeys) {
      if (entry.number == numbers[0]) return ModifiedKey(entry.key, entry.modifiers | modifiers | suffix);
    }
    return {};
  }
  if (final == 'u') return ProtocolKey(decoder, parameters);
  for (const FinalKey& entry : kCsiFinals) {
    if (entry.final == final) return ModifiedKey(entry.key, entry.modifiers | modifiers);
  }
  return {};
}

std::string Ss3Key(std::string_view parameters, char final) {
  // Old xterms put the modifier straight after the O: ESC O 5 A.
  const int modifiers = ModifierBits(static_cast<int>(ParameterNumbers(parameters).back()));
  for (const FinalKey& entry : kSs3Finals) {
    if (entry.final == final) return ModifiedKey(entry.key, entry.modifiers | modifiers);
  }
  for (const auto& entry : kKeypadFinals) {
    if (entry.final == final) return std::string(1, entry.typed);
  }
  return {};
}

// The terminal's answers among the control sequences: device attributes
// (CSI ? c, CSI > c, CSI = c), mode reports (CSI $ y, with or without ?),
// status reports (CSI n), and cursor position reports (CSI row ; column R)
// while one is asked for; without a question that form is a key.
bool IsReport(KeyDecoder& decoder, std::string_view parameters, std::string_view intermediates, char final) {
  const char marker = parameters.empty() ? '\0' : parameters[0];
  if (intermediates == "$" && final == 'y') return true;
  if (!intermediates.empty()) return false;
  if (final == 'c') return marker == '?' || marker == '>' || marker == '=';
  if (final == 'u') return marker == '?';  // the keyboard protocol's flags
  if (final == 'n') return !parameters.empty() && (marker == '?' || (marker >= '0' && marker <= '9'));
  if (final != 'R') return false;
  const bool extended = marker == '?';  // DECXCPR: never a key
  const bool position = parameters.find_first_not_of("0123456789;") == std::string_view::npos &&
                        std::count(parameters.begin(), parameters.end(), ';') == 1;
  if (!extended && !(position && decoder.cursorReportsWanted > 0)) return false;
  if (decoder.cursorReportsWanted > 0) --decoder.cursorReportsWanted;
  return true;
}

// ESC [ ... : parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, a
// final byte 0x40-0x7E. rxvt ends its Shift keys with $ (ESC [ 2 $), which
// is read as a final; in a mode report $ is an intermediate byte, and the
// report has two parameters or a private marker. Where keys is false (inside
// a paste) only answers are told apart.
Token ControlSequence(KeyDecoder& decoder, std::string_view buf, bool keys = true) {
  size_t j = 2;
  if (j < buf.size() && buf[j] == '[') {  // the Linux console's F1-F5
    if (j + 1 >= buf.size()) return Incomplete();
    if (static_cast<uint8_t>(buf[j + 1]) < 0x20) return Swallow(j + 1);  // broken off
    const char* found = std::strchr(kLinuxFunctionFinals, buf[j + 1]);
    if (found == nullptr) return Swallow(j + 2);
    return Key(j + 2, Extended(FunctionKey(static_cast<int>(found - kLinuxFunctionFinals) + 1).plain));
  }
  const size_t parametersStart = j;
  while (j < buf.size() && buf[j] >= 0x30 && buf[j] <= 0x3F) ++j;
  const std::string_view parameters = buf.substr(parametersStart, j - parametersStart);
  const size_t parametersEnd = j;
  const bool privateForm = !parameters.empty() && std::strchr("<=>?", parameters[0]) != nullptr;
  const bool dollarEnds = !privateForm && parameters.find(';') == std::string_view::npos;
  while (j < buf.size() && buf[j] >= 0x20 && buf[j] <= 0x2F && !(buf[j] == '$' && dollarEnds)) ++j;
  if (j >= buf.size()) return j >= kLongestSequence ? Swallow(j) : Incomplete();
  const auto final = static_cast<uint8_t>(buf[j]);
  if (final != '$' && (final < 0x40 || final > 0x7E)) return Swallow(j);  // broken off: drop what came
  const std::string_view intermediates = buf.substr(parametersEnd, j - parametersEnd);
  if (IsReport(decoder, parameters, intermediates, static_cast<char>(final))) return Report(j + 1);
  if (!intermediates.empty() || !keys) return Swallow(j + 1);  // not a key
  return Key(j + 1, CsiKey(decoder, parameters, static_cast<char>(final)));
}

// ESC ] (OSC), ESC P (DCS), ESC _ (APC), ESC ^ (PM) or ESC X (SOS), up to
// the string terminator ESC \ (or BEL after an OSC). CAN and SUB cancel the
// string; an ESC that starts anything else cuts it off and is read afresh.
// A string past the cap is dropped, and the rest of it after it.
Token ControlString(KeyDecoder& decoder, std::string_view buf) {
  const bool osc = buf[1] == ']';
  size_t j = 2;
  for (; j < buf.size(); ++j) {
    const char byte = buf[j];
    if (byte == kBel && osc) return Report(j + 1);
    if (byte == kCan || byte == kSub) return Swallow(j + 1);
    if (byte == kEsc) {
      if (j + 1 >= buf.size()) break;  // may be the terminator's first half
      return buf[j + 1] == '\\' ? Report(j + 2) : Swallow(j);
    }
  }
  if (buf.size() <= kLongestString) return Incomplete();
  decoder.droppingString = buf[1];
  return Swallow(j);  // a trailing ESC stays to be read as the terminator's start
}

// The rest of a string that grew past the cap, dropped up to its end.
Token DroppedStringRest(KeyDecoder& decoder, std::string_view buf) {
  for (size_t j = 0; j < buf.size(); ++j) {
    const char byte = buf[j];
    if ((byte == kBel && decoder.droppingString == ']') || byte == kCan || byte == kSub) {
      decoder.droppingString = 0;
      return Swallow(j + 1);
    }
    if (byte == kEsc) {
      if (j + 1 >= buf.size()) return j == 0 ? Incomplete() : Swallow(j);
      decoder.droppingString = 0;
      return Swallow(buf[j + 1] == '\\' ? j + 2 : j);
    }
  }
  return Swallow(buf.size());
}

// ESC O, optional modifier digits, a final byte.
Token SingleShift(std::string_view buf) {
  size_t j = 2;
  while (j < buf.size() && buf[j] >= '0' && buf[j] <= '9') ++j;
  if (j >= buf.size()) return j >= kLongestSequence ? Swallow(j) : Incomplete();
  const auto final = static_cast<uint8_t>(buf[j]);
  if (final < 0x40 || final > 0x7E) return Swallow(j);
  return Key(j + 1, Ss3Key(buf.substr(2, j - 2), static_cast<char>(final)));
}

Token EscapeSequence(KeyDecoder& decoder, std::string_view buf) {
  if (buf.size() < 2) return Incomplete();
  const auto next = static_cast<uint8_t>(buf[1]);
  if (next == '[') return ControlSequence(decoder, buf);
  if (next == 'O') return SingleShift(buf);
  if (kStringIntroducers.find(static_cast<char>(next)) != std::string_view::npos) return ControlString(decoder, buf);
  if (next == kEsc) return Key(1, keys::kEsc);  // Esc, then a new sequence begins
  // Alt with a key: terminals send ESC before the key's own bytes.
  if (next == decoder.eraseCharacter || next == keys::kBackspaceByte) return Key(2, Extended(kAltBackspaceScan));
  if (next < 0x80) return Key(2, AltKey(next));
  if (decoder.cp437Input) return Swallow(2);
  const Utf8Character character = NextUtf8Character(buf.substr(1));
  if (character.length == 0) return Incomplete();
  return Swallow(1 + character.length);
}

void EndPaste(KeyDecoder& decoder) { decoder.paste = PasteState{}; }

// Inside a bracketed paste everything is text up to the end marker. A line
// break or a tab becomes one blank between pasted text; other control
// characters are dropped, so a paste never presses Enter or Esc. The
// terminal's answers still come between (a frame's status report): they
// are set aside as anywhere else.
Token PastedText(KeyDecoder& decoder, std::string_view buf) {
  const auto byte = static_cast<uint8_t>(buf[0]);
  if (byte == kEsc) {
    const size_t common = std::min(buf.size(), kPasteEnd.size());
    if (buf.substr(0, common) == kPasteEnd.substr(0, common)) {
      if (common < kPasteEnd.size()) return Incomplete();
      EndPaste(decoder);
      return Swallow(kPasteEnd.size());
    }
    if (buf[1] == '[') {
      const Token sequence = ControlSequence(decoder, buf, false);
      if (sequence.length == 0 || sequence.report) return sequence;
    }
    if (kStringIntroducers.find(buf[1]) != std::string_view::npos) return ControlString(decoder, buf);
    return Swallow(1);
  }
  if (byte == '\r' || byte == '\n' || byte == '\t') {
    decoder.paste.breakWaiting = true;
    return Swallow(1);
  }
  if (byte < 0x20 || byte == 0x7F) return Swallow(1);
  if (byte < 0x80) return Key(1, std::string(1, static_cast<char>(byte)));
  return HighByteKey(decoder, buf);
}

// A pasted character, after the blank a line break before it left, unless
// it is a blank itself or comes first or right after a blank.
void TypePasted(PasteState& paste, std::string& key, std::vector<std::string>& keys) {
  const bool blank = key.size() == 1 && key[0] == ' ';
  if (paste.breakWaiting && paste.typed && !paste.lastWasBlank && !blank) keys.emplace_back(" ");
  paste.breakWaiting = false;
  paste.typed = true;
  paste.lastWasBlank = blank;
  keys.push_back(std::move(key));
}

Token NextToken(KeyDecoder& decoder, std::string_view buf) {
  if (decoder.droppingString != 0) return DroppedStringRest(decoder, buf);
  if (decoder.paste.active) return PastedText(decoder, buf);
  const auto byte = static_cast<uint8_t>(buf[0]);
  if (byte == kEsc) return EscapeSequence(decoder, buf);
  if (byte < 0x80) return Key(1, ByteKey(decoder, byte));
  return HighByteKey(decoder, buf);
}

// A key, or the letters a character was folded to, one key each.
std::vector<std::string> SplitFold(std::string& key) {
  std::vector<std::string> split;
  if (key[0] == '\0' || key.size() == 1) {
    split.push_back(std::move(key));
  } else {
    for (const char c : key) split.emplace_back(1, c);
  }
  return split;
}

// An answer from the terminal is on its way: a string, or a control
// sequence that only an answer takes (a private marker, or any while a
// cursor position report is asked for).
bool AnswerInProgress(const KeyDecoder& decoder) {
  const std::string_view pending = decoder.pending;
  if (pending.size() < 2 || pending[0] != kEsc) return false;
  if (kStringIntroducers.find(pending[1]) != std::string_view::npos) return true;
  if (pending[1] != '[') return false;
  if (decoder.cursorReportsWanted > 0) return true;
  return pending.size() > 2 && std::strchr("=>?", pending[2]) != nullptr;
}

}  // namespace

void DecodeKeyBytes(KeyDecoder& decoder, std::string_view bytes, int64_t nowMicros,
                    std::vector<std::string>& keys) {
  if (bytes.empty()) return;
  decoder.lastByteMicros = nowMicros;
  std::string buffer = std::move(decoder.pending);
  decoder.pending.clear();
  const size_t fresh = buffer.size();
  buffer.append(bytes);
  const size_t cooked = std::min(decoder.lineDisciplineBytes, bytes.size());
  std::replace(buffer.begin() + static_cast<std::ptrdiff_t>(fresh),
               buffer.begin() + static_cast<std::ptrdiff_t>(fresh + cooked), '\n', '\r');
  decoder.lineDisciplineBytes -= cooked;
  std::string_view rest = buffer;
  while (!rest.empty()) {
    const bool pasting = decoder.paste.active;
    Token token = NextToken(decoder, rest);
    if (token.length == 0) {
      decoder.pending.assign(rest);
      return;
    }
    if (token.report) decoder.reports.emplace_back(rest.substr(0, token.length));
    if (!token.key.empty()) {
      if (pasting) {
        for (std::string& key : SplitFold(token.key)) TypePasted(decoder.paste, key, keys);
      } else {
        for (std::string& key : SplitFold(token.key)) keys.push_back(std::move(key));
      }
    }
    // The terminal's answers are no part of a paste: they neither count
    // towards its length nor keep it waiting for its end.
    if (decoder.paste.active && (!pasting || !token.report)) {
      decoder.paste.lastTextMicros = nowMicros;
      if (pasting && (decoder.paste.bytes += token.length) > keys::kLongestPaste) EndPaste(decoder);
    }
    rest.remove_prefix(token.length);
  }
}

std::vector<long> ParameterNumbers(std::string_view text) {
  std::vector<long> numbers(1, 0);
  for (char c : text) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9' && numbers.back() < 100000000) {
      numbers.back() = numbers.back() * 10 + (c - '0');
    }
  }
  return numbers;
}

namespace {

// When what is pending stops waiting; -1 when nothing is. Inside a paste a
// piece may be its end marker's start, which may wait as long as the paste.
int64_t PendingDeadline(const KeyDecoder& decoder) {
  if (decoder.droppingString != 0 || AnswerInProgress(decoder) || (decoder.paste.active && !decoder.pending.empty())) {
    return decoder.lastByteMicros + kStringTimeoutMicros;
  }
  return decoder.pending.empty() ? -1 : decoder.lastByteMicros + decoder.escapeTimeoutMicros;
}

int64_t PasteDeadline(const KeyDecoder& decoder) {
  return decoder.paste.active ? decoder.paste.lastTextMicros + kStringTimeoutMicros : -1;
}

}  // namespace

int64_t KeyDecoderDeadline(const KeyDecoder& decoder) {
  const int64_t pending = PendingDeadline(decoder);
  const int64_t paste = PasteDeadline(decoder);
  if (pending < 0 || paste < 0) return std::max(pending, paste);
  return std::min(pending, paste);
}

void ExpireKeyBytes(KeyDecoder& decoder, int64_t nowMicros, std::vector<std::string>& keys) {
  if (const int64_t paste = PasteDeadline(decoder); paste >= 0 && nowMicros >= paste) {
    // A paste whose end never came ends with what came of it; an answer
    // on its way keeps its own wait.
    EndPaste(decoder);
    if (!AnswerInProgress(decoder)) decoder.pending.clear();
  }
  const int64_t deadline = PendingDeadline(decoder);
  if (deadline < 0 || nowMicros < deadline) return;
  if (decoder.pending == keys::kEsc && !decoder.paste.active && decoder.droppingString == 0) keys.push_back(keys::kEsc);
  decoder.pending.clear();
  decoder.droppingString = 0;
  EndPaste(decoder);
}
