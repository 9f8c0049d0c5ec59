// A sample played into its art grid, and its SAUCE record read.
//
// Beyond "no crash": the grid keeps to its limits and its cells fill it
// exactly; what is drawn is a prefix of the bytes with no EOF byte in it;
// the grid's form for the browser is its header and cells; and every field
// of a record is UTF-8 with no control character, fit to show as it is.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/cp437.h"
#include "platform/vga.h"
#include "web/ansi_art.h"

namespace {

void CheckText(const std::string& text) {
  std::string_view rest = text;
  while (!rest.empty()) {
    const Utf8Character character = NextUtf8Character(rest);
    Require(character.length > 0 && character.codePoint >= 0x20 && character.codePoint != 0x7F,
            "a record's field is UTF-8 with no control character", text);
    rest.remove_prefix(character.length);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const ArtGrid grid = InterpretArt(bytes);
  Require(grid.width >= 1 && grid.width <= kMaxArtWidth, "the width lies within its limit");
  Require(grid.rows >= 0 && grid.rows <= kMaxArtRows, "the rows lie within their limit");
  Require(grid.cells.size() == static_cast<size_t>(grid.width) * grid.rows * 2, "the cells fill the grid");

  const std::span<const uint8_t> content = ArtContent(bytes);
  Require(content.data() == data && content.size() <= size, "what is drawn is a prefix of the sample");
  for (const uint8_t byte : content) Require(byte != 0x1A, "nothing from the EOF byte on is drawn");

  const std::vector<uint8_t> encoded = EncodeArtGrid(grid, PowerOnTextColours());
  Require(encoded.size() == kArtHeaderBytes + grid.cells.size(), "the grid's form is its header and cells");
  Require((encoded[0] | (encoded[1] << 8)) == grid.width && (encoded[2] | (encoded[3] << 8)) == grid.rows,
          "the header holds the grid's size");

  SauceRecord record;
  if (ReadSauce(bytes, record)) {
    for (const std::string* text : {&record.title, &record.author, &record.group, &record.date, &record.dataType,
                                    &record.fileType}) {
      CheckText(*text);
    }
    for (const std::string& comment : record.comments) CheckText(comment);
    Require(record.iceColours == grid.iceColours, "the grid takes the record's iCE colours");
  }
  return 0;
}
