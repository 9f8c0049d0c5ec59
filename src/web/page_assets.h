// The browser page, built into the program: the server answers GET and HEAD
// for exactly these paths from memory and 404 for any other; those under a
// route's prefix (/review/) that route answers, behind its login.
//
//   /            the page: a 720 x 400 canvas drawn as the VGA draws text
//   /kvr.js      its script
//   /vga8x16.bin the 256 glyphs of the 8x16 font, 16 bytes each (web/vga_font.h)
//   /busy.html   what a caller gets (with 503) while every session is taken
//   /review/ansi.js  the module that draws a sample's art grid (web/ansi_art.h)
//                on canvases, by the page's rules and with its glyph table
//   /review/board.js, /review/board.css  the review board's script and style
//   /samples     the page that takes a one-time code and uploads samples
//   /samples.js  the upload of samples, for that page and the program's
//
// The page opens its WebSocket at kSessionPath on the host it came from.
#pragma once

#include <span>
#include <string_view>

// Each file also comes gzip-compressed, made at build time, and each form
// has a strong ETag: a hash of its bytes, also made at build time.
struct PageAsset {
  std::string_view path;
  std::string_view contentType;
  std::string_view bytes;
  std::string_view gzip;
  std::string_view etag;      // of bytes, with its quotes
  std::string_view gzipEtag;  // of gzip, with its quotes
};

inline constexpr std::string_view kSessionPath = "/session";
inline constexpr std::string_view kBusyPagePath = "/busy.html";

// Every file the page needs, built into the program; "/" is the page.
std::span<const PageAsset> PageAssets();
