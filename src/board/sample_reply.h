// How a stored file goes back to a browser: its content type only where its
// bytes prove it (PNG, GIF, JPEG), else bytes to save; always a
// Content-Disposition, and a policy that lets nothing in it run.
#pragma once

#include <string>
#include <string_view>

#include "board/review_pages.h"

// How the board shows a sample named so, its first bytes given.
SampleView SampleViewOf(std::string_view name, std::string_view bytes);

// The content type the bytes prove: image/png, image/gif or image/jpeg;
// else application/octet-stream.
std::string_view ProvenContentType(std::string_view bytes);

// Content-Disposition for a file named so: inline or attachment, its name
// in plain ASCII and in full (RFC 6266).
std::string ContentDisposition(bool inlineView, std::string_view name);

// The policy a served file gets: a sandbox, nothing loaded, never framed.
inline constexpr std::string_view kSampleContentSecurityPolicy =
    "sandbox; default-src 'none'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'";
