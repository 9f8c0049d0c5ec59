/*
 * Encodes and decodes the binary WebSocket messages of the browser session. Each Encode function
 * builds a message as a string whose first byte is its type. Each Decode or Apply function checks
 * a received message's length, type byte and value ranges, and gives nothing on malformed input.
 * FRAME is the involved one: EncodeFrame compares the frame the page shows with the next one and
 * writes only the changed colours, cursor and runs of cells. ApplyFrame replays such a message
 * onto a copy of a frame and commits it only when every part parsed. The functions share no state.
 */
#include "web/wire.h"

#include <algorithm>
#include <array>

#include "web/session_token.h"

namespace wire {

namespace {

// The 16 colours at three bytes each: 48 bytes, whether sent whole or as differences.
constexpr size_t kColourBytes = 16 * 3;
constexpr size_t kCursorBytes = 3;
constexpr size_t kRunHeaderBytes = 3;
// A run's count is one byte, so a run covers at most 255 cells; EncodeFrame stops extending a run
// before it would pass this.
constexpr int kMaxRun = 255;

// With no shown frame every cell counts as changed, so the first FRAME carries all cells. Cells
// are two bytes each in Frame::cells, the character then the attribute, so cell n sits at bytes 2n
// and 2n+1.
bool CellDiffers(const Frame* shown, const Frame& next, int cell) {
  if (shown == nullptr) return true;
  return shown->cells[2 * cell] != next.cells[2 * cell] || shown->cells[2 * cell + 1] != next.cells[2 * cell + 1];
}

bool CursorDiffers(const Frame& a, const Frame& b) {
  return a.cursorRow != b.cursorRow || a.cursorColumn != b.cursorColumn || a.cursorVisible != b.cursorVisible;
}

// Writes the run header (first cell as a little-endian u16, then the count) and copies the count
// cells' bytes straight from next. The high byte needs no mask because cell indexes stay below
// kCellCount.
void AppendRun(std::string& out, const Frame& next, int first, int count) {
  out.push_back(static_cast<char>(first & 0xFF));
  out.push_back(static_cast<char>(first >> 8));
  out.push_back(static_cast<char>(count));
  out.append(reinterpret_cast<const char*>(&next.cells[2 * first]), static_cast<size_t>(2 * count));
}

uint8_t Byte(std::string_view bytes, size_t at) { return static_cast<uint8_t>(bytes[at]); }

// Each component's difference from the one shown, modulo 256.
void AppendColourChange(std::string& out, const std::array<Rgb, 16>& shown, const std::array<Rgb, 16>& next) {
  // Unsigned wrap-around keeps each difference in one byte: going from 250 to 4 writes 10, and
  // ApplyFrame's 250 + 10 wraps back to 4.
  for (size_t i = 0; i < next.size(); ++i) {
    out.push_back(static_cast<char>(next[i].red - shown[i].red));
    out.push_back(static_cast<char>(next[i].green - shown[i].green));
    out.push_back(static_cast<char>(next[i].blue - shown[i].blue));
  }
}

}  // namespace

std::string EncodeFrame(const Frame* shown, const Frame& next) {
  uint8_t flags = 0;
  // A new page gets the colours whole, and a shown page gets differences only when some colour
  // changed, so the two colour flags never occur together.
  if (shown == nullptr) flags |= kColoursFlag;
  else if (shown->colours != next.colours) flags |= kColourChangeFlag;
  if (shown == nullptr || CursorDiffers(*shown, next)) flags |= kCursorFlag;
  std::string out{static_cast<char>(kFrame), static_cast<char>(flags)};
  if ((flags & kColoursFlag) != 0) {
    for (const Rgb& colour : next.colours) {
      out.push_back(static_cast<char>(colour.red));
      out.push_back(static_cast<char>(colour.green));
      out.push_back(static_cast<char>(colour.blue));
    }
  }
  if ((flags & kColourChangeFlag) != 0) AppendColourChange(out, shown->colours, next.colours);
  if ((flags & kCursorFlag) != 0) {
    // Clamping keeps the cursor bytes within the ranges ApplyFrame accepts, so a cursor off the
    // screen is sent at the nearest edge.
    out.push_back(static_cast<char>(std::clamp(next.cursorRow, 1, kScreenRows)));
    out.push_back(static_cast<char>(std::clamp(next.cursorColumn, 1, kScreenColumns)));
    out.push_back(static_cast<char>(next.cursorVisible ? 1 : 0));
  }
  // A run goes on over one unchanged cell (two bytes) rather than paying a
  // new run's three-byte header.
  int cell = 0;
  while (cell < kCellCount) {
    if (!CellDiffers(shown, next, cell)) {
      ++cell;
      continue;
    }
    const int first = cell;
    int last = cell;  // the last changed cell in the run
    // Worked example: cells 10 and 12 changed, 11 not. At 11 the gap from last is 1, so the run
    // goes on; 12 becomes last; at 13 the gap is 1, at 14 it is 2 and the run ends. One run of 3
    // cells costs 3 + 6 = 9 bytes, against 10 for two runs. The at - first bound keeps the count
    // at most kMaxRun.
    for (int at = cell + 1; at < kCellCount && at - first < kMaxRun; ++at) {
      if (CellDiffers(shown, next, at)) {
        last = at;
      } else if (at - last > 1) {
        break;
      }
    }
    AppendRun(out, next, first, last - first + 1);
    // Resuming after last, not where the scan broke off, rescans the trailing unchanged cells,
    // which the top of the loop skips.
    cell = last + 1;
  }
  // Only the type and flag bytes, with no flags and no runs, means nothing changed. A new page
  // always sets flags, so it never gets the empty result.
  if (flags == 0 && out.size() == 2) return {};
  return out;
}

// Parses into the copy next and assigns to frame only at the end, so any early false leaves the
// caller's frame as it was.
bool ApplyFrame(std::string_view message, Frame& frame) {
  // Flags above 7 carry a bit the wire does not define. Flags 1 and 4 together are refused,
  // because full colours and differences cannot both apply.
  if (message.size() < 2 || Byte(message, 0) != kFrame || Byte(message, 1) > 7) return false;
  if ((Byte(message, 1) & kColoursFlag) != 0 && (Byte(message, 1) & kColourChangeFlag) != 0) return false;
  Frame next = frame;
  const uint8_t flags = Byte(message, 1);
  size_t at = 2;
  if ((flags & kColoursFlag) != 0) {
    if (message.size() < at + kColourBytes) return false;
    for (Rgb& colour : next.colours) {
      colour = {Byte(message, at), Byte(message, at + 1), Byte(message, at + 2)};
      at += 3;
    }
  }
  if ((flags & kColourChangeFlag) != 0) {
    // Differences are added to the colours frame already holds, so a colour-change FRAME only
    // gives the right colours on the frame it was encoded against.
    if (message.size() < at + kColourBytes) return false;
    for (Rgb& colour : next.colours) {
      colour = {static_cast<uint8_t>(colour.red + Byte(message, at)), static_cast<uint8_t>(colour.green + Byte(message, at + 1)),
                static_cast<uint8_t>(colour.blue + Byte(message, at + 2))};
      at += 3;
    }
  }
  if ((flags & kCursorFlag) != 0) {
    if (message.size() < at + kCursorBytes) return false;
    const int row = Byte(message, at), column = Byte(message, at + 1), visible = Byte(message, at + 2);
    if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns || visible > 1) return false;
    next.cursorRow = row;
    next.cursorColumn = column;
    next.cursorVisible = visible == 1;
    at += kCursorBytes;
  }
  // Runs fill the rest of the message; leftover bytes too few for a run header make the whole
  // message fail.
  while (at < message.size()) {
    if (message.size() < at + kRunHeaderBytes) return false;
    const int first = Byte(message, at) | (Byte(message, at + 1) << 8);
    const int count = Byte(message, at + 2);
    at += kRunHeaderBytes;
    // A run must have at least one cell and stay on the screen: with 2,000 cells, first 1990 with
    // count 10 ends exactly at the last cell, while count 11 is refused. The size check also
    // catches a run whose cell bytes are cut short.
    if (count == 0 || first + count > kCellCount || message.size() < at + 2 * static_cast<size_t>(count)) return false;
    std::copy_n(message.data() + at, 2 * count, reinterpret_cast<char*>(&next.cells[2 * first]));
    at += 2 * static_cast<size_t>(count);
  }
  frame = next;
  return true;
}

namespace {

// FILE and UNSTORED_FILE: the type, the name's length, the name, the bytes.
std::string EncodeNamedFile(uint8_t type, std::string_view name, std::string_view bytes) {
  std::string out{static_cast<char>(type), static_cast<char>(name.size())};
  out.append(name);
  out.append(bytes);
  return out;
}

// The name's length byte must be 1 to kMaxFileName and the name must fit in the message. Whatever
// follows the name is the file, so an empty file decodes.
std::optional<FileMessage> DecodeNamedFile(uint8_t type, std::string_view message) {
  if (message.size() < 2 || Byte(message, 0) != type) return std::nullopt;
  const size_t length = Byte(message, 1);
  if (length == 0 || length > kMaxFileName || message.size() < 2 + length) return std::nullopt;
  return FileMessage{std::string(message.substr(2, length)), std::string(message.substr(2 + length))};
}

}  // namespace

std::string EncodeFile(std::string_view name, std::string_view bytes) { return EncodeNamedFile(kFile, name, bytes); }

std::optional<FileMessage> DecodeFile(std::string_view message) { return DecodeNamedFile(kFile, message); }

std::string EncodeUnstoredFile(std::string_view name, std::string_view bytes) {
  return EncodeNamedFile(kUnstoredFile, name, bytes);
}

std::optional<FileMessage> DecodeUnstoredFile(std::string_view message) {
  return DecodeNamedFile(kUnstoredFile, message);
}

std::string EncodeSamples(std::string_view offer) { return static_cast<char>(kSamples) + std::string(offer); }

std::string EncodeSessionToken(std::string_view token) { return static_cast<char>(kSessionToken) + std::string(token); }

std::optional<std::string> DecodeSessionToken(std::string_view message) {
  // The token's form is judged by WellFormedSessionToken; the message must be the type byte
  // followed by nothing but the token.
  if (message.empty() || Byte(message, 0) != kSessionToken || !WellFormedSessionToken(message.substr(1))) return std::nullopt;
  return std::string(message.substr(1));
}

std::string EncodeEnd(EndHow how) { return {static_cast<char>(kEnd), static_cast<char>(how)}; }

std::optional<EndHow> DecodeEnd(std::string_view message) {
  // The message must be exactly two bytes, and a how above 4 has no EndHow, so it is refused.
  if (message.size() != 2 || Byte(message, 0) != kEnd || Byte(message, 1) > 4) return std::nullopt;
  return static_cast<EndHow>(Byte(message, 1));
}

std::string EncodeKeys(const std::vector<std::string>& keys) {
  std::string out{static_cast<char>(kKeys)};
  // Keys are concatenated with no separator; their one- or two-byte form is what lets DecodeKeys
  // split them again.
  for (const std::string& key : keys) out += key;
  return out;
}

std::optional<std::vector<std::string>> DecodeKeys(std::string_view message) {
  // Needs at least the type byte and one key byte, and at most kMaxKeysMessage bytes in all, type
  // byte included.
  if (message.size() < 2 || message.size() > kMaxKeysMessage || Byte(message, 0) != kKeys) return std::nullopt;
  std::vector<std::string> keys;
  for (size_t at = 1; at < message.size();) {
    // A zero starts a two-byte key, the zero and its scan code; any other byte is a key by itself.
    // For the bytes 01 41 00 48 the keys are {41} and {00 48}.
    const size_t length = message[at] == '\0' ? 2 : 1;
    if (at + length > message.size()) return std::nullopt;  // a zero without its scan code
    keys.emplace_back(message.substr(at, length));
    at += length;
  }
  return keys;
}

std::string EncodeTap(TapCell cell) {
  return {static_cast<char>(kTap), static_cast<char>(cell.row), static_cast<char>(cell.column)};
}

std::optional<TapCell> DecodeTap(std::string_view message) {
  // EncodeTap writes any cell as given; the bounds are checked only here.
  if (message.size() != 3 || Byte(message, 0) != kTap) return std::nullopt;
  const TapCell cell{Byte(message, 1), Byte(message, 2)};
  if (cell.row < 1 || cell.row > kScreenRows || cell.column < 1 || cell.column > kScreenColumns) return std::nullopt;
  return cell;
}

}  // namespace wire
