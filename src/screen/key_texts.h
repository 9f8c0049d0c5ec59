// What PollKey returns for the keys the screens act on: one byte for an
// ordinary key, a zero byte and the PC scan code for an extended key.
#pragma once

#include <string>

namespace key_text {
inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";
inline const std::string kBackspace = "\b";
inline const std::string kSpace = " ";
inline const std::string kHome = std::string("\0G", 2);
inline const std::string kUp = std::string("\0H", 2);
inline const std::string kPgUp = std::string("\0I", 2);
inline const std::string kLeft = std::string("\0K", 2);
inline const std::string kRight = std::string("\0M", 2);
inline const std::string kEnd = std::string("\0O", 2);
inline const std::string kDown = std::string("\0P", 2);
inline const std::string kPgDn = std::string("\0Q", 2);
inline const std::string kDel = std::string("\0S", 2);
}  // namespace key_text
