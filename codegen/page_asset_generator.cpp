// Builds the browser page into the program: writes the C++ source of
// PageAssets() (web/page_assets.h) holding each file of src/web/page/ as a
// string literal, plus the glyph table as it lies in memory; each also
// gzip-compressed (level 9, no name, no time) and with the ETags of both
// forms, so the server does no work per request. Run by the build:
//
//   page_asset_generator <output.cpp> <font path> (<path> <content type> <file>)...
//
// The page takes the program's own values where the build writes them in,
// so that nothing the two share is typed twice:
//   @CP437@       a JavaScript string literal of the characters code page 437
//                 shows for bytes 0x7F-0xFF, for the screen's text
//   @WIRE_...@    the wire's message types, flags and limits (web/wire.h)
//   @KEY_...@, @SCAN_...@  the key table's bytes and scan codes (platform/keys.h)
//   @END_TEXTS@   an array literal of the END texts (web/end_texts.h)
//   @SESSION_PATH@ the WebSocket's path, relative (web/page_assets.h)
//   @CELL_...@    a text cell's size in pixels (web/vga_raster.h)
//   @REFRESH_HZ@  the display's refreshes a second (platform/vga.h)
//   @ART_...@     the art grid's form and limits (web/ansi_art.h)
//   @PAGE_PROTOCOL@, @TOKEN_PROTOCOL_PREFIX@  what the page offers to come
//                 back to its session (web/session_token.h)
//   @RECLAIM_SECONDS@ how long a session waits for its page to come back
//                 (web/web_session.h)
// A marker of that form with no value is an error.
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "board/samples_routes.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/vga.h"
#include "web/ansi_art.h"
#include "web/end_texts.h"
#include "web/page_assets.h"
#include "web/vga_font.h"
#include "web/vga_raster.h"
#include "web/session_token.h"
#include "web/web_session.h"
#include "web/wire.h"

namespace {

struct Asset {
  std::string path, contentType, bytes;
};

// The gzip file format of the bytes, the same for the same bytes: no file
// name and a time of zero in its header.
std::string Gzip(const std::string& bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return status == Z_STREAM_END ? out : std::string();
}

// A strong ETag: the 64-bit FNV-1a hash of the bytes in hexadecimal, quoted.
std::string Etag(const std::string& bytes) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  char text[24];
  std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
  return text;
}

std::string JavaScriptCp437High() {
  std::string literal = "\"";
  for (int byte = 0x7F; byte <= 0xFF; ++byte) {
    const char32_t codePoint = Cp437ToUnicode(static_cast<uint8_t>(byte));
    if (codePoint < 0x80 || codePoint == 0xA0) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(codePoint));
      literal += escape;
    } else {
      AppendUtf8(literal, codePoint);
    }
  }
  return literal + "\"";
}

// A JavaScript single-quoted string literal.
std::string JavaScriptString(const std::string& text) {
  std::string literal = "'";
  for (const char c : text) {
    if (c == '\\' || c == '\'') literal += '\\';
    literal += c;
  }
  return literal + "'";
}

// The END texts in the order of wire::EndHow, one a line.
std::string JavaScriptEndTexts() {
  std::string array = "[\n";
  for (int how = 0; how <= static_cast<int>(wire::kLastEndHow); ++how) {
    array += "    " + JavaScriptString(wire::EndText(static_cast<wire::EndHow>(how))) + ",\n";
  }
  return array + "  ]";
}

std::vector<std::pair<std::string, std::string>> Markers() {
  const auto number = [](auto value) { return std::to_string(value); };
  return {
      {"@CP437@", JavaScriptCp437High()},
      {"@SESSION_PATH@", JavaScriptString(std::string(kSessionPath.substr(1)))},
      {"@SCREEN_COLUMNS@", number(kScreenColumns)},
      {"@SCREEN_ROWS@", number(kScreenRows)},
      {"@WIRE_FRAME@", number(wire::kFrame)},
      {"@WIRE_FILE@", number(wire::kFile)},
      {"@WIRE_END@", number(wire::kEnd)},
      {"@WIRE_UNSTORED_FILE@", number(wire::kUnstoredFile)},
      {"@WIRE_SAMPLES@", number(wire::kSamples)},
      {"@SAMPLES_UPLOAD_PATH@", JavaScriptString(std::string(kSamplesUploadPath))},
      {"@SAMPLES_CODE_PATH@", JavaScriptString(std::string(kSamplesCodePath))},
      {"@WIRE_KEYS@", number(wire::kKeys)},
      {"@WIRE_TEXT@", number(wire::kText)},
      {"@WIRE_BELL@", number(wire::kBell)},
      {"@WIRE_TAP@", number(wire::kTap)},
      {"@WIRE_SESSION_TOKEN@", number(wire::kSessionToken)},
      {"@WIRE_TAKEN_OVER@", number(wire::kTakenOverCloseCode)},
      {"@PAGE_PROTOCOL@", JavaScriptString(std::string(kPageProtocol))},
      {"@TOKEN_PROTOCOL_PREFIX@", JavaScriptString(std::string(kTokenProtocolPrefix))},
      {"@RECLAIM_SECONDS@", number(kReclaimSeconds)},
      {"@WIRE_COLOURS_FLAG@", number(wire::kColoursFlag)},
      {"@WIRE_CURSOR_FLAG@", number(wire::kCursorFlag)},
      {"@WIRE_COLOUR_CHANGE_FLAG@", number(wire::kColourChangeFlag)},
      {"@WIRE_MAX_KEYS_MESSAGE@", number(wire::kMaxKeysMessage)},
      {"@WIRE_MAX_FILE_NAME@", number(wire::kMaxFileName)},
      {"@LONGEST_PASTE@", number(keys::kLongestPaste)},
      {"@KEY_BACKSPACE@", number(keys::kBackspaceByte)},
      {"@KEY_TAB@", number(keys::kTabByte)},
      {"@KEY_ENTER@", number(keys::kEnterByte)},
      {"@KEY_ESC@", number(keys::kEscByte)},
      {"@SCAN_SHIFT_TAB@", number(keys::scan::kShiftTab)},
      {"@SCAN_HOME@", number(keys::scan::kHome)},
      {"@SCAN_UP@", number(keys::scan::kUp)},
      {"@SCAN_PGUP@", number(keys::scan::kPgUp)},
      {"@SCAN_LEFT@", number(keys::scan::kLeft)},
      {"@SCAN_RIGHT@", number(keys::scan::kRight)},
      {"@SCAN_END@", number(keys::scan::kEnd)},
      {"@SCAN_DOWN@", number(keys::scan::kDown)},
      {"@SCAN_PGDN@", number(keys::scan::kPgDn)},
      {"@SCAN_DEL@", number(keys::scan::kDel)},
      {"@END_TEXTS@", JavaScriptEndTexts()},
      {"@REFRESH_HZ@", number(kRefreshPerSecond)},
      {"@CELL_WIDTH@", number(kRasterCellWidth)},
      {"@CELL_HEIGHT@", number(kRasterCellHeight)},
      {"@ART_HEADER_BYTES@", number(kArtHeaderBytes)},
      {"@ART_ICE_COLOURS_FLAG@", number(kArtIceColoursFlag)},
      {"@ART_MAX_WIDTH@", number(kMaxArtWidth)},
      {"@ART_MAX_ROWS@", number(kMaxArtRows)},
  };
}

// The first marker left that has no value, or empty.
std::string UnknownMarker(const std::string& text) {
  std::smatch found;
  return std::regex_search(text, found, std::regex("@[A-Z0-9_]+@")) ? found.str() : std::string();
}

void ReplaceAll(std::string& text, std::string_view from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// A C++ string literal of any bytes: printable ASCII as it is, everything
// else as a three-digit octal escape; a new line in the bytes starts a new
// line of source.
std::string CppLiteral(const std::string& bytes) {
  std::string literal = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\' || byte == '"' || byte == '?') {
      literal += '\\';
      literal += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      literal += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      literal += escape;
      if (byte == '\n') literal += "\"\n    \"";
    }
  }
  return literal + "\"";
}

// The PageAsset's fields after its bytes: the gzip form's literal and the ETags.
std::string CompressedFields(const std::string& bytes, const std::string& name) {
  const std::string gzip = Gzip(bytes);
  return "\n       {" + name + "Gzip, sizeof " + name + "Gzip - 1}, " + CppLiteral(Etag(bytes)) + ", " +
         CppLiteral(Etag(gzip)) + "},\n";
}

std::string GzipLiteral(const std::string& bytes, const std::string& name) {
  return "constexpr char " + name + "Gzip[] =\n    " + CppLiteral(Gzip(bytes)) + ";\n\n";
}

std::string Source(const std::vector<Asset>& assets, const std::string& fontPath) {
  const std::string font(reinterpret_cast<const char*>(kVgaFont.data()), sizeof kVgaFont);
  std::string source =
      "// Generated at build time from src/web/page/; do not edit.\n"
      "#include \"web/page_assets.h\"\n\n"
      "#include <array>\n\n"
      "#include \"web/vga_font.h\"\n\n"
      "namespace {\n\n";
  for (size_t i = 0; i < assets.size(); ++i) {
    source += "constexpr char kFile" + std::to_string(i) + "[] =\n    " + CppLiteral(assets[i].bytes) + ";\n\n";
    source += GzipLiteral(assets[i].bytes, "kFile" + std::to_string(i));
  }
  source += GzipLiteral(font, "kFont");
  source += "}  // namespace\n\nstd::span<const PageAsset> PageAssets() {\n";
  source += "  static const std::array<PageAsset, " + std::to_string(assets.size() + 1) + "> assets = {{\n";
  for (size_t i = 0; i < assets.size(); ++i) {
    source += "      {\"" + assets[i].path + "\", \"" + assets[i].contentType + "\", {kFile" + std::to_string(i) +
              ", sizeof kFile" + std::to_string(i) + " - 1}," +
              CompressedFields(assets[i].bytes, "kFile" + std::to_string(i));
  }
  source += "      {\"" + fontPath +
            "\", \"application/octet-stream\",\n"
            "       {reinterpret_cast<const char*>(kVgaFont.data()), sizeof kVgaFont}," +
            CompressedFields(font, "kFont") +
            "  }};\n"
            "  return assets;\n"
            "}\n";
  return source;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3 || (argc - 3) % 3 != 0) {
    std::fprintf(stderr, "usage: page_asset_generator <output.cpp> <font path> (<path> <content type> <file>)...\n");
    return 2;
  }
  const auto markers = Markers();
  std::vector<Asset> assets;
  for (int i = 3; i < argc; i += 3) {
    std::ifstream in(argv[i + 2], std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) {
      std::fprintf(stderr, "%s: error: cannot be read\n", argv[i + 2]);
      return 1;
    }
    Asset asset{argv[i], argv[i + 1], bytes.str()};
    for (const auto& [marker, value] : markers) ReplaceAll(asset.bytes, marker, value);
    if (const std::string unknown = UnknownMarker(asset.bytes); !unknown.empty()) {
      std::fprintf(stderr, "%s: error: %s has no value\n", argv[i + 2], unknown.c_str());
      return 1;
    }
    assets.push_back(std::move(asset));
  }
  const std::string temporary = std::string(argv[1]) + ".part";
  {
    std::ofstream out(temporary, std::ios::binary);
    out << Source(assets, argv[2]);
    if (!out.flush()) {
      std::fprintf(stderr, "%s: error: cannot be written\n", temporary.c_str());
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), argv[1]) != 0) {
    std::fprintf(stderr, "%s: error: cannot be renamed into place\n", argv[1]);
    return 1;
  }
  return 0;
}
