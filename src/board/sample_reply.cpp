/*
 * Decides how a stored sample is served back. Art extensions are shown as text, and a file is
 * shown as an image only when its extension and its leading bytes agree; anything else is a
 * download. It also builds the Content-Disposition that names the file.
 */
#include "board/sample_reply.h"

#include <algorithm>
#include <cctype>

#include "board/web_text.h"

namespace {

std::string LowerExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  // ".ans" has no extension here, and "Logo.PNG" gives "png".
  if (dot == std::string_view::npos || dot == 0) return std::string();
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace

std::string_view ProvenContentType(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1A\n")) return "image/png";
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return "image/gif";
  if (bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  return "application/octet-stream";
}

SampleView SampleViewOf(std::string_view name, std::string_view bytes) {
  const std::string extension = LowerExtension(name);
  if (extension == "ans" || extension == "asc" || extension == "nfo" || extension == "diz" || extension == "txt") {
    return SampleView::kArt;
  }
  const std::string_view type = ProvenContentType(bytes);
  // The extension and the proven type must agree, so "x.png" holding GIF bytes is served as a
  // download.
  const bool image = (extension == "png" && type == "image/png") || (extension == "gif" && type == "image/gif") ||
                     ((extension == "jpg" || extension == "jpeg") && type == "image/jpeg");
  return image ? SampleView::kImage : SampleView::kDownload;
}

std::string ContentDisposition(bool inlineView, std::string_view name) {
  // The plain name: letters, digits, '.', '-' and '_'; anything else
  // becomes '_'. The full name follows percent-encoded.
  std::string plain;
  for (const char c : name) {
    const bool keep = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_';
    // Each byte of a multi-byte character becomes its own '_', so "café.ans" gives "caf__.ans". A
    // name made only of dots becomes "sample".
    plain += keep && static_cast<unsigned char>(c) < 0x80 ? c : '_';
  }
  if (plain.empty() || plain.find_first_not_of('.') == std::string::npos) plain = "sample";
  return std::string(inlineView ? "inline" : "attachment") + "; filename=\"" + plain + "\"; filename*=UTF-8''" +
         PercentEncoded(ValidUtf8(name));
}
