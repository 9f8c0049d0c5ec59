/*
 * Helpers for routed requests: a field lookup that ignores case and the choice of the route that
 * owns a path, by prefix.
 */
#include "web/http_route.h"

#include <cctype>

namespace {

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string_view> FieldValue(const HttpRequestHead& head, std::string_view name) {
  for (const HttpField& field : head.fields) {
    if (SameTextIgnoringCase(field.name, name)) return std::string_view(field.value);
  }
  return std::nullopt;
}

const HttpRoute* FindRoute(const std::vector<HttpRoute>& routes, std::string_view path) {
  for (const HttpRoute& route : routes) {
    std::string_view prefix = route.prefix;
    while (prefix.ends_with('/')) prefix.remove_suffix(1);
    // Trailing slashes are dropped from the prefix first, so "/samples/" and "/samples" both match
    // "/samples" and "/samples/upload" but not "/samplesx". The first matching route in the list
    // wins.
    if (path == prefix || (path.starts_with(prefix) && path.size() > prefix.size() && path[prefix.size()] == '/')) {
      return &route;
    }
  }
  return nullptr;
}
