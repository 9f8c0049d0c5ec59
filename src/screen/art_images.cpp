/*
 * Parses a picture's text table and pokes it straight into the console's cells. The first number
 * is the byte count; after it, each quoted character and numeric attribute fill one cell's two
 * bytes. The reader only moves forward, and each read skips separators first. A short or broken
 * table yields empty texts and zeros instead of stopping.
 */
#include "screen/art_images.h"

#include <cstdint>

#include "screen/text_console.h"

namespace {

// Reads a picture's values one after the other, the way they were written.
struct ArtTableReader {
  std::string_view rest;
};

void SkipSeparators(ArtTableReader& reader) {
  size_t skip = 0;
  while (skip < reader.rest.size() && (reader.rest[skip] == ',' || reader.rest[skip] == '\n' ||
                                       reader.rest[skip] == '\r' || reader.rest[skip] == ' ')) {
    ++skip;
  }
  reader.rest.remove_prefix(skip);
}

// Only digits are read. A value with no digits reads as 0 and consumes nothing but the separators
// before it.
int ReadArtNumber(ArtTableReader& reader) {
  SkipSeparators(reader);
  int value = 0;
  size_t used = 0;
  while (used < reader.rest.size() && reader.rest[used] >= '0' && reader.rest[used] <= '9') {
    value = value * 10 + (reader.rest[used] - '0');  // decimal: "042" is 42
    ++used;
  }
  reader.rest.remove_prefix(used);
  return value;
}

// A quoted text; the bytes between the quotes are taken as they are.
std::string_view ReadArtText(ArtTableReader& reader) {
  SkipSeparators(reader);
  if (reader.rest.empty() || reader.rest.front() != '"') return {};
  // An unclosed quote empties the rest, so every later read gives an empty text or 0.
  const size_t close = reader.rest.find('"', 1);
  if (close == std::string_view::npos) {
    reader.rest = {};
    return {};
  }
  const std::string_view text = reader.rest.substr(1, close - 1);
  reader.rest.remove_prefix(close + 1);
  return text;
}

}  // namespace

void PaintArtImage(const ArtImage& image, ArtPaintMode mode) {
  ArtTableReader reader{image.storedValues};
  const int byteCount = ReadArtNumber(reader);
  const bool overlay = mode == ArtPaintMode::kOverlay;
  // i is the odd attribute offset and i - 1 the character offset. For example, 3360 bytes give
  // 1680 pairs at offsets 0 to 3359. A count above the screen's size reaches PokeScreenByte's
  // range check and ends the program.
  for (int i = 1; i <= byteCount; i += 2) {
    const std::string_view character = ReadArtText(reader);
    const int attribute = ReadArtNumber(reader);
    if (!overlay || !character.empty()) {
      // Only the text's first byte is used. In opaque mode an empty text writes a blank.
      PokeScreenByte(i - 1, character.empty() ? ' ' : static_cast<uint8_t>(character.front()));
    }
    if (!overlay || attribute != 0) PokeScreenByte(i, attribute);
  }
}

void PaintMainImage() { PaintArtImage(MainImage, ArtPaintMode::kOpaque); }
void PaintHeaderImage() { PaintArtImage(HeaderImage, ArtPaintMode::kOpaque); }
void PaintSignOffImage() { PaintArtImage(SignOffImage, ArtPaintMode::kOverlay); }
