// The browser front's wire: binary WebSocket messages between the server's
// session and the page. Nothing else crosses.
//
// Server to page, the first byte is the message's type:
//   0x01 FRAME  u8 flags;
//               if flags & 1: the 16 colours, 48 bytes (R, G, B, 0-255 each,
//                 in the order of Frame::colours);
//               if flags & 2: the cursor, 3 bytes (row 1-25, column 1-80,
//                 visible 0/1);
//               if flags & 4 (never with 1): the 16 colours as differences
//                 from the colours the page has, 48 bytes, each added to its
//                 component modulo 256: a fade's steps are alike, so they
//                 compress to almost nothing;
//               then zero or more runs of changed cells to the end of the
//               message: u16 little-endian first cell index (0-1999, row
//               after row), u8 count (1-255), then count x (character byte,
//               attribute byte).
//               The first FRAME of a session, and of each connection a page
//               comes back on, carries the colours (flag 1), the cursor and
//               all 2,000 cells; later colours come as differences (flag 4).
//               The page applies a FRAME whole. FRAMEs
//               come at most 25 a second, the newest frame always last.
//   0x02 FILE   u8 name length (1-64), the name (as the closing screens give
//               it, e.g. "ab-kvr.app", in UTF-8 as on the server's disk),
//               then the file's bytes exactly as written on the server. The
//               page offers it as a download.
//   0x03 END    u8 how: 0 the program ended, 1 idle limit, 2 session time
//               limit, 3 server stopping, 4 failure. The page says the
//               session has ended and offers to start again.
//   0x04 UNSTORED_FILE  as FILE, for an application the server could not
//               store (the failure report follows, then END 4): the page
//               offers it as a download all the same and says that it was
//               not stored, so the applicant can send it in.
//   0x05 SESSION_TOKEN  the session's token, 64 lower-case hex digits, sent
//               first on every connection of a page that can come back
//               (session_token.h). The page keeps it while the session
//               runs and offers it when it connects again; a token other
//               than the one it offered means a new session.
//   0x06 BELL   nothing more: a character the page sent as TEXT has no form
//               in code page 437 and was not typed. The page rings a short,
//               gentle bell.
//   0x07 SAMPLES  after the FILE of an application stored in an inbox:
//               text in lines, each ending in "\n": the upload token, the
//               application's reference, the largest sample in bytes, the
//               largest total in bytes, the most files. The page offers
//               "Add your samples" and uploads each file with one POST to
//               "/samples/upload", the token in its X-Samples-Token header.
//
// The page opens the WebSocket at "/session" on the server it came from.
// A connection replaced by a newer one with the same token (the page went
// on in another tab) is closed with code 4001: that page does not try to
// come back.
//
// Page to server:
//   0x01 KEYS   one or more keys, each in the key table's form: one byte
//               0x01-0xFF, or 0x00 followed by a scan code. At most 1,024
//               bytes in all. Anything else (an unknown type, a truncated
//               key, an empty or oversized message, a text message) ends
//               the session.
//   0x02 TAP    u8 row (1-25), u8 column (1-80): a tap on that cell of the
//               screen. The session turns it into the keys of the screen's
//               tap target there (platform/tap_targets.h), or nothing. A TAP
//               of another length or off the screen ends the session.
//   0x04 TEXT   typed characters in UTF-8 (1-1,023 bytes after the type),
//               which the session types as a terminal types them: each in
//               code page 437, folded to its nearest form where it has none
//               (platform/letter_folding.h), control characters dropped; a
//               character with no form at all is answered with BELL.
//               Malformed UTF-8 ends the session, as a malformed KEYS does.
//
// Pure functions: bytes in, bytes or values out; the session does the I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace wire {

inline constexpr uint8_t kFrame = 0x01;
inline constexpr uint8_t kFile = 0x02;
inline constexpr uint8_t kEnd = 0x03;
inline constexpr uint8_t kUnstoredFile = 0x04;
inline constexpr uint8_t kSessionToken = 0x05;
inline constexpr uint8_t kBell = 0x06;
inline constexpr uint8_t kSamples = 0x07;
inline constexpr uint16_t kTakenOverCloseCode = 4001;
inline constexpr uint8_t kKeys = 0x01;
inline constexpr uint8_t kTap = 0x02;
inline constexpr uint8_t kText = 0x04;

inline constexpr uint8_t kColoursFlag = 1;
inline constexpr uint8_t kCursorFlag = 2;
inline constexpr uint8_t kColourChangeFlag = 4;

inline constexpr size_t kMaxKeysMessage = 1024;
inline constexpr size_t kMaxFileName = 64;
inline constexpr int kCellCount = kScreenRows * kScreenColumns;

enum class EndHow : uint8_t { kProgramEnded = 0, kIdle = 1, kTimeUp = 2, kServerStopping = 3, kFailure = 4 };

// The FRAME that takes a page showing `shown` (nullptr: a new page showing
// nothing yet) to `next`; empty when nothing changed.
std::string EncodeFrame(const Frame* shown, const Frame& next);

// Applies a FRAME message to `frame`. False, with `frame` untouched, when
// the message is not a well-formed FRAME.
bool ApplyFrame(std::string_view message, Frame& frame);

// FILE; the name must be 1-64 bytes.
std::string EncodeFile(std::string_view name, std::string_view bytes);
struct FileMessage {
  std::string name;
  std::string bytes;
};
std::optional<FileMessage> DecodeFile(std::string_view message);
// UNSTORED_FILE, laid out as FILE.
std::string EncodeUnstoredFile(std::string_view name, std::string_view bytes);
std::optional<FileMessage> DecodeUnstoredFile(std::string_view message);

// SAMPLES, its text as the program made it.
std::string EncodeSamples(std::string_view offer);
std::string EncodeSessionToken(std::string_view token);
// The token of a well-formed SESSION_TOKEN.
std::optional<std::string> DecodeSessionToken(std::string_view message);

std::string EncodeEnd(EndHow how);
std::optional<EndHow> DecodeEnd(std::string_view message);

// KEYS from keys in the key table's form (each one byte, or a zero and a
// scan code).
std::string EncodeKeys(const std::vector<std::string>& keys);
// The keys of a KEYS message, or nothing when the message is malformed,
// truncated, empty or oversized.
std::optional<std::vector<std::string>> DecodeKeys(std::string_view message);

// TAP of a cell on the screen.
std::string EncodeTap(TapCell cell);
// The cell of a TAP message, or nothing when it is malformed or off the screen.
std::optional<TapCell> DecodeTap(std::string_view message);

}  // namespace wire
