// Builds the browser page into the program: writes the C++ source of
// PageAssets() (web/page_assets.h) holding each file of src/web/page/ as a
// string literal, plus the glyph table as it lies in memory. Run by the build:
//
//   page_asset_generator <output.cpp> <font path> (<path> <content type> <file>)...
//
// The text @CP437@ in a file becomes a JavaScript string literal of the
// characters code page 437 shows for bytes 0x7F-0xFF, taken from the
// program's own table, so the page maps typed characters exactly as the
// terminal does.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

constexpr std::string_view kCp437Marker = "@CP437@";

struct Asset {
  std::string path, contentType, bytes;
};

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

std::string Source(const std::vector<Asset>& assets, const std::string& fontPath) {
  std::string source =
      "// Generated at build time from src/web/page/; do not edit.\n"
      "#include \"web/page_assets.h\"\n\n"
      "#include <array>\n\n"
      "#include \"web/vga_font.h\"\n\n"
      "namespace {\n\n";
  for (size_t i = 0; i < assets.size(); ++i) {
    source += "constexpr char kFile" + std::to_string(i) + "[] =\n    " + CppLiteral(assets[i].bytes) + ";\n\n";
  }
  source += "}  // namespace\n\nstd::span<const PageAsset> PageAssets() {\n";
  source += "  static const std::array<PageAsset, " + std::to_string(assets.size() + 1) + "> assets = {{\n";
  for (size_t i = 0; i < assets.size(); ++i) {
    source += "      {\"" + assets[i].path + "\", \"" + assets[i].contentType + "\", {kFile" + std::to_string(i) +
              ", sizeof kFile" + std::to_string(i) + " - 1}},\n";
  }
  source += "      {\"" + fontPath +
            "\", \"application/octet-stream\",\n"
            "       {reinterpret_cast<const char*>(kVgaFont.data()), sizeof kVgaFont}},\n"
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
    ReplaceAll(asset.bytes, kCp437Marker, JavaScriptCp437High());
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
