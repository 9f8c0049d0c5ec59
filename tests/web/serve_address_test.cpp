#include "web/serve_address.h"

#include <gtest/gtest.h>

namespace {

TEST(ServeAddress, ReadsThePortWithOrWithoutAnAddress) {
  struct Case {
    const char* text;
    const char* host;
    int port;
  };
  for (const Case& c : {Case{"8080", "127.0.0.1", 8080}, Case{"0.0.0.0:80", "0.0.0.0", 80},
                        Case{"[::]:8080", "::", 8080}, Case{"[::1]:0", "::1", 0},
                        Case{"apply.example:443", "apply.example", 443}}) {
    ServeAddress address;
    EXPECT_EQ(ParseServeAddress(c.text, address), "") << c.text;
    EXPECT_EQ(address.host, c.host) << c.text;
    EXPECT_EQ(address.port, c.port) << c.text;
  }
  for (const char* bad : {"", ":80", "host:", "65536", "-1", "80x", "::1:80", "[::1]", "[::1:80"}) {
    ServeAddress address;
    EXPECT_NE(ParseServeAddress(bad, address), "") << bad;
  }
}

}  // namespace
