/*
 * Reads the SAUCE record at the end of an art file and finds the drawn bytes before it. ReadSauce
 * checks for the record, turns its fixed-offset fields into text and names, and collects the
 * comment lines from the block that SauceStart finds; ArtContent uses SauceStart too, to cut off
 * record, comments and anything after the EOF byte.
 */
#include "web/sauce_record.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/cp437.h"

namespace {

// The SAUCE record: the last 128 bytes, and before it, when it counts any,
// the comment block ("COMNT" and 64 bytes a line).
constexpr size_t kSauceBytes = 128;
// Offsets below count from the first byte of the 128-byte record, where "SAUCE" begins.
constexpr size_t kCommentLineBytes = 64;
constexpr std::string_view kSauceId = "SAUCE";
constexpr std::string_view kCommentId = "COMNT";
constexpr uint8_t kEofByte = 0x1A;
constexpr uint8_t kBlank = 0x20;

// Where each field lies in the record.
constexpr size_t kTitleAt = 7, kTitleBytes = 35;
constexpr size_t kAuthorAt = 42, kAuthorBytes = 20;
constexpr size_t kGroupAt = 62, kGroupBytes = 20;
constexpr size_t kDateAt = 82, kDateBytes = 8;
constexpr size_t kDataTypeAt = 94;
constexpr size_t kFileTypeAt = 95;
constexpr size_t kTInfo1At = 96;
constexpr size_t kTInfo2At = 98;
constexpr size_t kCommentsAt = 104;
constexpr size_t kFlagsAt = 105;
constexpr uint8_t kIceColoursFlag = 0x01;

constexpr int kCharacterData = 1;
constexpr std::string_view kDataTypeNames[] = {"None",       "Character", "Bitmap",  "Vector",    "Audio",
                                               "BinaryText", "XBin",      "Archive", "Executable"};
constexpr std::string_view kCharacterFileTypeNames[] = {"ASCII",  "ANSi", "ANSiMation", "RIP script", "PCBoard",
                                                        "Avatar", "HTML", "Source",     "TundraDraw"};

// Needs at least 128 bytes, and the last 128 must begin with "SAUCE".
bool HasSauce(std::span<const uint8_t> bytes) {
  return bytes.size() >= kSauceBytes &&
         std::memcmp(bytes.data() + bytes.size() - kSauceBytes, kSauceId.data(), kSauceId.size()) == 0;
}

// Two bytes, low first: 0x50 0x00 gives 80.
int Word(const uint8_t* at) { return at[0] | (at[1] << 8); }

// Where the record's comment block begins, or the record itself when it has
// no block where it says.
size_t SauceStart(std::span<const uint8_t> bytes) {
  // With 2 comments the block is 5 + 2 × 64 = 133 bytes ending at the record; it counts only if it
  // fits in the file and begins with "COMNT", otherwise the record itself is the start.
  const size_t record = bytes.size() - kSauceBytes;
  const size_t comments = bytes[record + kCommentsAt];
  const size_t block = kCommentId.size() + comments * kCommentLineBytes;
  if (comments > 0 && record >= block &&
      std::memcmp(bytes.data() + record - block, kCommentId.data(), kCommentId.size()) == 0) {
    return record - block;
  }
  return record;
}

// A field as UTF-8, its padding of blanks and NULs taken off the end.
std::string FieldText(const uint8_t* at, size_t size) {
  while (size > 0 && (at[size - 1] == 0 || at[size - 1] == kBlank)) --size;
  // A NUL inside the field becomes a space; every other byte goes through the CP437 table.
  std::string text;
  for (size_t i = 0; i < size; ++i) AppendUtf8(text, at[i] == 0 ? U' ' : Cp437ToUnicode(at[i]));
  return text;
}

std::string DateText(const uint8_t* at) {
  const std::string text = FieldText(at, kDateBytes);
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // "19960415" becomes "1996-04-15"; anything shorter after trimming, or with a non-digit, is
  // returned as written.
  if (text.size() != kDateBytes || !std::all_of(text.begin(), text.end(), digit)) return text;
  return text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2);
}

}  // namespace

bool ReadSauce(std::span<const uint8_t> bytes, SauceRecord& record) {
  if (!HasSauce(bytes)) return false;
  const uint8_t* at = bytes.data() + bytes.size() - kSauceBytes;
  // Cleared first, so no comment or field of an earlier record stays behind.
  record = SauceRecord{};
  record.title = FieldText(at + kTitleAt, kTitleBytes);
  record.author = FieldText(at + kAuthorAt, kAuthorBytes);
  record.group = FieldText(at + kGroupAt, kGroupBytes);
  record.date = DateText(at + kDateAt);
  record.dataTypeCode = at[kDataTypeAt];
  record.fileTypeCode = at[kFileTypeAt];
  // A type past the names table becomes "Unknown (n)" rather than indexing out of range.
  record.dataType = record.dataTypeCode < static_cast<int>(std::size(kDataTypeNames))
                        ? std::string(kDataTypeNames[record.dataTypeCode])
                        : "Unknown (" + std::to_string(record.dataTypeCode) + ")";
  // File type names apply only to character data; every other data type shows the number.
  record.fileType = record.dataTypeCode == kCharacterData &&
                            record.fileTypeCode < static_cast<int>(std::size(kCharacterFileTypeNames))
                        ? std::string(kCharacterFileTypeNames[record.fileTypeCode])
                        : std::to_string(record.fileTypeCode);
  record.width = Word(at + kTInfo1At);
  record.lines = Word(at + kTInfo2At);
  record.iceColours = (at[kFlagsAt] & kIceColoursFlag) != 0;
  const size_t start = SauceStart(bytes);
  const size_t recordAt = bytes.size() - kSauceBytes;
  // start < recordAt holds only when SauceStart found a comment block; lines then begin 5 bytes in
  // and step by 64, so 2 comments give two lines.
  for (size_t line = start + kCommentId.size(); start < recordAt && line < recordAt; line += kCommentLineBytes) {
    record.comments.push_back(FieldText(bytes.data() + line, kCommentLineBytes));
  }
  return true;
}

std::span<const uint8_t> ArtContent(std::span<const uint8_t> bytes) {
  // Without a record the whole file counts; either way the first 0x1A byte ends the drawn part.
  const size_t end = HasSauce(bytes) ? SauceStart(bytes) : bytes.size();
  const auto eof = std::find(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end), kEofByte);
  return bytes.first(static_cast<size_t>(eof - bytes.begin()));
}

int SauceDrawingWidth(const SauceRecord& record) {
  if (record.dataTypeCode != kCharacterData) return 0;
  switch (record.fileTypeCode) {
    // File types 0, 1, 2, 4, 5 and 8 are ASCII, ANSi, ANSiMation, PCBoard, Avatar and TundraDraw
    // in the names table.
    case 0: case 1: case 2: case 4: case 5: case 8:
      return record.width;
    default:
      return 0;
  }
}
