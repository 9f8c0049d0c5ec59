/*
 * Parses the --serve value into a host and port, giving an error message in words or an empty
 * string.
 */
#include "web/serve_address.h"

#include <charconv>

std::string ParseServeAddress(std::string_view text, ServeAddress& address) {
  ServeAddress parsed;
  std::string_view port = text;
  const size_t colon = text.rfind(':');
  const size_t bracket = text.rfind(']');
  // A colon after the last ']' divides host and port. For "[::1]:8080" the host becomes "::1". For
  // "8080" alone the whole text is the port and the default host stays.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    std::string_view host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
      host = host.substr(1, host.size() - 2);
    } else if (host.find_first_of("[]:") != std::string_view::npos) {
      // "::1:80" ends here: the colons cannot be told apart without brackets.
      return "an IPv6 address goes in brackets, as in [::1]:8080";
    }
    if (host.empty()) return "the address before the ':' is empty";
    parsed.host = host;
  }
  int number = -1;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (port.empty() || error != std::errc() || end != port.data() + port.size() || number < 0 || number > 65535) {
    return "the port must be a number from 0 to 65535";
  }
  parsed.port = number;
  // address changes only on success, so a bad value leaves it as it was.
  address = parsed;
  return {};
}
