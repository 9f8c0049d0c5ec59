// Where --serve listens: "[ADDRESS:]PORT", the address a host name, an IPv4
// address or an IPv6 address in brackets ("[::]:8080").
#pragma once

#include <string>
#include <string_view>

struct ServeAddress {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port, named on standard error at start
};

// Reads the option's value; returns what is wrong with it, or nothing.
std::string ParseServeAddress(std::string_view text, ServeAddress& address);
