// The SAUCE record an art file may carry at its end: 128 bytes starting
// "SAUCE", before them the comment block ("COMNT" and 64 bytes a line) when
// the record counts any, and before those the EOF byte (1Ah) that keeps DOS
// from showing them. Read for the reviewer and for the width a sample is
// drawn at.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The SAUCE record's fields, text decoded from code page 437 to UTF-8 with
// the padding (blanks and NULs) taken off its end.
struct SauceRecord {
  std::string title;
  std::string author;
  std::string group;
  std::string date;         // YYYY-MM-DD when the record's CCYYMMDD is digits, else as written
  std::string dataType;     // "Character", "Bitmap", ... or "Unknown (n)"
  std::string fileType;     // "ANSi", "ASCII", ... for character data, else the number
  int dataTypeCode = 0;
  int fileTypeCode = 0;
  int width = 0;            // TInfo1 as written
  int lines = 0;            // TInfo2 as written
  bool iceColours = false;  // TFlags bit 0: non-blink mode
  std::vector<std::string> comments;
};

// The record at the end of the bytes, if there is one.
bool ReadSauce(std::span<const uint8_t> bytes, SauceRecord& record);

// The bytes that are drawn: before the comment block and record, and before
// the first EOF byte.
std::span<const uint8_t> ArtContent(std::span<const uint8_t> bytes);

// TInfo1 where it is the width of character data (ASCII, ANSi, ANSiMation,
// PCBoard, Avatar, TundraDraw), else 0.
int SauceDrawingWidth(const SauceRecord& record);
