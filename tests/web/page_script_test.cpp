// The page's script holds the program's own values for what the two share:
// the wire, the key table, the screen's size and the END texts.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>

#include "platform/keys.h"
#include "platform/vga.h"
#include "web/ansi_art.h"
#include "web/end_texts.h"
#include "web/page_assets.h"
#include "web/vga_raster.h"
#include "web/wire.h"

namespace {

// Looks the path up among the embedded page assets; an unknown path gives an empty view, which the
// ASSERTs below catch.
std::string_view Asset(std::string_view path) {
  for (const PageAsset& asset : PageAssets()) {
    if (asset.path == path) return asset.bytes;
  }
  return {};
}

// "NAME = value" or "Name: value", the value ending there.
bool Declares(std::string_view script, const std::string& declaration) {
  // Tries each occurrence in turn, so an early match with the wrong ending does not hide a later
  // one; the text must be followed by a comma, semicolon, space or brace, so "ROWS = 2" does not
  // pass against "ROWS = 25", and a declaration that ends the script exactly is not accepted.
  for (size_t at = script.find(declaration); at != std::string_view::npos;
       at = script.find(declaration, at + 1)) {
    const size_t end = at + declaration.size();
    if (end < script.size() && std::string_view(",; }").find(script[end]) != std::string_view::npos) return true;
  }
  return false;
}

TEST(PageScript, NoMarkerIsLeftInAnyFile) {
  for (const PageAsset& asset : PageAssets()) {
    // Assets typed application/ are skipped; every other asset must hold no text matching @, then
    // capitals, digits or underscores, then @.
    if (asset.contentType.starts_with("application/")) continue;
    const std::string bytes(asset.bytes);
    EXPECT_FALSE(std::regex_search(bytes, std::regex("@[A-Z0-9_]+@"))) << asset.path;
  }
}

TEST(PageScript, HoldsTheProgramsValues) {
  const std::string_view script = Asset("/kvr.js");
  ASSERT_FALSE(script.empty());
  // to_string gives each constant its decimal spelling, the form the script is expected to write.
  const auto n = [](auto value) { return std::to_string(value); };
  // Constants take the "NAME = value" form and key-table entries the "Key: value" form; each value
  // must equal what the program's wire and keys headers hold.
  const std::string declarations[] = {
      "COLUMNS = " + n(kScreenColumns),
      "ROWS = " + n(kScreenRows),
      "MSG_FRAME = " + n(wire::kFrame),
      "MSG_FILE = " + n(wire::kFile),
      "MSG_END = " + n(wire::kEnd),
      "MSG_KEYS = " + n(wire::kKeys),
      "MSG_SAMPLES = " + n(wire::kSamples),
      "MSG_TAP = " + n(wire::kTap),
      "COLOURS_FLAG = " + n(wire::kColoursFlag),
      "CURSOR_FLAG = " + n(wire::kCursorFlag),
      "COLOUR_CHANGE_FLAG = " + n(wire::kColourChangeFlag),
      "MSG_TEXT = " + n(wire::kText),
      "MSG_BELL = " + n(wire::kBell),
      "MAX_KEYS_MESSAGE = " + n(wire::kMaxKeysMessage),
      "MAX_FILE_NAME = " + n(wire::kMaxFileName),
      "LONGEST_PASTE = " + n(keys::kLongestPaste),
      "ArrowUp: " + n(keys::scan::kUp),
      "ArrowDown: " + n(keys::scan::kDown),
      "ArrowLeft: " + n(keys::scan::kLeft),
      "ArrowRight: " + n(keys::scan::kRight),
      "PageUp: " + n(keys::scan::kPgUp),
      "PageDown: " + n(keys::scan::kPgDn),
      "Home: " + n(keys::scan::kHome),
      "End: " + n(keys::scan::kEnd),
      "Delete: " + n(keys::scan::kDel),
      "Backspace: " + n(keys::kBackspaceByte),
      "Enter: " + n(keys::kEnterByte),
      "Escape: " + n(keys::kEscByte),
      "TAB_BYTE = " + n(keys::kTabByte),
      "SHIFT_TAB_SCAN = " + n(keys::scan::kShiftTab),
  };
  for (const std::string& declaration : declarations) EXPECT_TRUE(Declares(script, declaration)) << declaration;
}

// The art module reads the grid as the program writes it.
TEST(PageScript, TheArtModuleHoldsTheGridsForm) {
  // The art module is a separate asset; its cell size, header size, flag, limits and refresh rate
  // must equal the raster and art constants.
  const std::string_view script = Asset("/review/ansi.js");
  ASSERT_FALSE(script.empty());
  const auto n = [](auto value) { return std::to_string(value); };
  for (const std::string& declaration :
       {"CELL_W = " + n(kRasterCellWidth), "CELL_H = " + n(kRasterCellHeight), "HEADER_BYTES = " + n(kArtHeaderBytes),
        "ICE_COLOURS_FLAG = " + n(kArtIceColoursFlag), "MAX_WIDTH = " + n(kMaxArtWidth),
        "MAX_ROWS = " + n(kMaxArtRows), "REFRESH_HZ = " + n(kRefreshPerSecond)}) {
    EXPECT_TRUE(Declares(script, declaration)) << declaration;
  }
}

// The page picks an END's text by its number.
TEST(PageScript, HoldsEachEndTextAtItsNumber) {
  const std::string_view script = Asset("/kvr.js");
  // The expected array is built text for text: four spaces before each quoted END text, one per
  // line in number order from 0 to kLastEndHow, and two spaces before the closing bracket, so any
  // reordering or reformatting fails the search.
  std::string array = "const ENDINGS = [\n";
  for (int how = 0; how <= static_cast<int>(wire::kLastEndHow); ++how) {
    array += "    '" + wire::EndText(static_cast<wire::EndHow>(how)) + "',\n";
  }
  EXPECT_NE(script.find(array + "  ];"), std::string_view::npos) << array;
}

}  // namespace
