#include "platform/key_decoder.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"

namespace {

// The PC's scan codes for an extended key, plain and with each modifier
// (Shift gives the plain code, as the BIOS does for the grey keys).
struct ExtendedKey {
  uint8_t plain, shift, ctrl, alt;
};

constexpr ExtendedKey kHome{71, 71, 119, 151};
constexpr ExtendedKey kUp{72, 72, 141, 152};
constexpr ExtendedKey kPgUp{73, 73, 132, 153};
constexpr ExtendedKey kLeft{75, 75, 115, 155};
constexpr ExtendedKey kCentre{76, 76, 143, 0};
constexpr ExtendedKey kRight{77, 77, 116, 157};
constexpr ExtendedKey kEnd{79, 79, 117, 159};
constexpr ExtendedKey kDown{80, 80, 145, 160};
constexpr ExtendedKey kPgDn{81, 81, 118, 161};
constexpr ExtendedKey kIns{82, 82, 146, 162};
constexpr ExtendedKey kDel{83, 83, 147, 163};
constexpr ExtendedKey kShiftTab{15, 15, 15, 15};

constexpr ExtendedKey FunctionKey(int n) {
  if (n == 11) return {133, 135, 137, 139};
  if (n == 12) return {134, 136, 138, 140};
  const auto k = static_cast<uint8_t>(n - 1);
  return {static_cast<uint8_t>(59 + k), static_cast<uint8_t>(84 + k), static_cast<uint8_t>(94 + k),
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

constexpr char kEsc = 0x1B;
constexpr std::string_view kPasteEnd = "\x1b[201~";
// A CSI this long without its final byte is garbage, not a key.
constexpr size_t kLongestSequence = 32;

std::string Extended(uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; }

// What one step of the scan found at the front of the buffer.
struct Token {
  size_t length = 0;  // 0: the bytes so far may still grow into something
  std::string key;    // empty: swallowed
};

Token Incomplete() { return {}; }
Token Swallow(size_t length) { return {length, {}}; }
Token Key(size_t length, std::string key) { return {length, std::move(key)}; }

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
  if (byte == decoder.eraseCharacter || byte == 8) return "\b";
  if (byte == 127) return Extended(kDel.plain);  // Del where Backspace sends 8
  if (byte == 0) return Extended(kCtrlAtScan);
  return std::string(1, static_cast<char>(byte));
}

// A UTF-8 character at the front: its code page 437 byte as a key, or
// swallowed when code page 437 has no such character.
Token Utf8Key(std::string_view buf) {
  const Utf8Character character = NextUtf8Character(buf);
  if (character.length == 0) return Incomplete();
  if (character.codePoint < 0) return Swallow(character.length);
  const int byte = UnicodeToCp437(static_cast<char32_t>(character.codePoint));
  if (byte < 0) return Swallow(character.length);
  return Key(character.length, std::string(1, static_cast<char>(byte)));
}

// A character key with modifiers, as modifyOtherKeys (CSI 27;m;c~) and the
// CSI c;m u form report it.
std::string CharacterWithModifiers(const KeyDecoder& decoder, long codePoint, int modifiers) {
  if (codePoint <= 0 || codePoint > 0x10FFFF) return {};
  if ((modifiers & (kAlt | kMeta)) != 0) return codePoint < 128 ? AltKey(static_cast<uint8_t>(codePoint)) : "";
  if ((modifiers & kCtrl) != 0) {
    if ((codePoint >= 'a' && codePoint <= 'z') || (codePoint >= 'A' && codePoint <= 'Z')) {
      return std::string(1, static_cast<char>(codePoint & 0x1F));
    }
  }
  if (codePoint < 128) return ByteKey(decoder, static_cast<uint8_t>(codePoint));
  const int byte = UnicodeToCp437(static_cast<char32_t>(codePoint));
  return byte < 0 ? std::string{} : std::string(1, static_cast<char>(byte));
}

// The numbers of a CSI parameter string "a;b;c"; an empty field reads 0.
std::vector<long> Parameters(std::string_view text) {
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

std::string CsiKey(KeyDecoder& decoder, std::string_view parameters, char final) {
  if (!parameters.empty() && std::strchr("<=>?", parameters[0]) != nullptr) return {};  // private: no key
  const std::vector<long> numbers = Parameters(parameters);
  const int modifiers = ModifierBits(numbers.size() > 1 ? static_cast<int>(numbers[1]) : 0);
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    if (final == '~' && numbers[0] == 200) {
      decoder.pasting = true;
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
  if (final == 'u') {
    return CharacterWithModifiers(decoder, numbers[0], modifiers);
  }
  for (const FinalKey& entry : kCsiFinals) {
    if (entry.final == final) return ModifiedKey(entry.key, entry.modifiers | modifiers);
  }
  return {};
}

std::string Ss3Key(std::string_view parameters, char final) {
  // Old xterms put the modifier straight after the O: ESC O 5 A.
  const int modifiers = ModifierBits(static_cast<int>(Parameters(parameters).back()));
  for (const FinalKey& entry : kSs3Finals) {
    if (entry.final == final) return ModifiedKey(entry.key, entry.modifiers | modifiers);
  }
  for (const auto& entry : kKeypadFinals) {
    if (entry.final == final) return std::string(1, entry.typed);
  }
  return {};
}

// ESC [ ... : parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, a
// final byte 0x40-0x7E. rxvt ends some with $, which is read as a final.
Token ControlSequence(KeyDecoder& decoder, std::string_view buf) {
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
  const size_t parametersEnd = j;
  // Terminal reports (private parameters) use $ as an intermediate byte.
  const bool dollarEnds = parametersEnd == parametersStart || std::strchr("<=>?", buf[parametersStart]) == nullptr;
  while (j < buf.size() && buf[j] >= 0x20 && buf[j] <= 0x2F && !(buf[j] == '$' && dollarEnds)) ++j;
  if (j >= buf.size()) return j >= kLongestSequence ? Swallow(j) : Incomplete();
  const auto final = static_cast<uint8_t>(buf[j]);
  if (final != '$' && (final < 0x40 || final > 0x7E)) return Swallow(j);  // broken off: drop what came
  if (parametersEnd != j) return Swallow(j + 1);  // intermediate bytes: not a key
  return Key(j + 1, CsiKey(decoder, buf.substr(parametersStart, parametersEnd - parametersStart),
                           static_cast<char>(final)));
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
  if (next == kEsc) return Key(1, "\x1b");  // Esc, then a new sequence begins
  // Alt with a key: terminals send ESC before the key's own bytes.
  if (next == decoder.eraseCharacter || next == 8) return Key(2, Extended(kAltBackspaceScan));
  if (next < 0x80) return Key(2, AltKey(next));
  const Token character = Utf8Key(buf.substr(1));
  if (character.length == 0) return Incomplete();
  return Swallow(1 + character.length);
}

Token PastedText(KeyDecoder& decoder, std::string_view buf) {
  const auto byte = static_cast<uint8_t>(buf[0]);
  if (byte == kEsc) {
    const size_t common = std::min(buf.size(), kPasteEnd.size());
    if (buf.substr(0, common) != kPasteEnd.substr(0, common)) return Swallow(1);
    if (common < kPasteEnd.size()) return Incomplete();
    decoder.pasting = false;
    return Swallow(kPasteEnd.size());
  }
  // Pasted control characters and line breaks never act as keys.
  if (byte < 0x20 || byte == 0x7F) return Swallow(1);
  if (byte < 0x80) return Key(1, std::string(1, static_cast<char>(byte)));
  return Utf8Key(buf);
}

Token NextToken(KeyDecoder& decoder, std::string_view buf) {
  if (decoder.pasting) return PastedText(decoder, buf);
  const auto byte = static_cast<uint8_t>(buf[0]);
  if (byte == kEsc) return EscapeSequence(decoder, buf);
  if (byte < 0x80) return Key(1, ByteKey(decoder, byte));
  return Utf8Key(buf);
}

}  // namespace

void DecodeKeyBytes(KeyDecoder& decoder, std::string_view bytes, int64_t nowMicros,
                    std::vector<std::string>& keys) {
  if (bytes.empty()) return;
  std::string buffer = std::move(decoder.pending);
  buffer.append(bytes);
  decoder.pending.clear();
  std::string_view rest = buffer;
  while (!rest.empty()) {
    Token token = NextToken(decoder, rest);
    if (token.length == 0) {
      decoder.pending.assign(rest);
      decoder.lastByteMicros = nowMicros;
      return;
    }
    if (!token.key.empty()) keys.push_back(std::move(token.key));
    rest.remove_prefix(token.length);
  }
}

int64_t KeyDecoderDeadline(const KeyDecoder& decoder) {
  return decoder.pending.empty() ? -1 : decoder.lastByteMicros + kEscapeTimeoutMicros;
}

void ExpireKeyBytes(KeyDecoder& decoder, int64_t nowMicros, std::vector<std::string>& keys) {
  if (decoder.pending.empty() || nowMicros < KeyDecoderDeadline(decoder)) return;
  if (decoder.pending == "\x1b" && !decoder.pasting) keys.push_back("\x1b");
  decoder.pending.clear();
}
