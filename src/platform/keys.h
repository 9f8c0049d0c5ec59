// The key table: the form every front delivers a key press in, PollKey
// returns it in and the browser page sends it in. One byte for an ordinary
// key; a zero byte and the PC's scan code for an extended key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace keys {

// The bytes of the ordinary keys the screens act on.
inline constexpr uint8_t kBackspaceByte = 8;
inline constexpr uint8_t kTabByte = 9;
inline constexpr uint8_t kEnterByte = 13;
inline constexpr uint8_t kEscByte = 27;
inline constexpr uint8_t kSpaceByte = 32;

// The PC's scan codes of the extended keys, unmodified (Shift gives the
// plain code for the grey keys, as the BIOS does).
namespace scan {
inline constexpr uint8_t kShiftTab = 15;
inline constexpr uint8_t kF1 = 59;
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPgUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kCentre = 76;  // keypad 5 with Num Lock off
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPgDn = 81;
inline constexpr uint8_t kIns = 82;
inline constexpr uint8_t kDel = 83;
}  // namespace scan

inline std::string Ordinary(uint8_t byte) { return std::string(1, static_cast<char>(byte)); }
inline std::string Extended(uint8_t scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

inline const std::string kEnter = Ordinary(kEnterByte);
inline const std::string kEsc = Ordinary(kEscByte);
inline const std::string kBackspace = Ordinary(kBackspaceByte);
inline const std::string kTab = Ordinary(kTabByte);
inline const std::string kSpace = Ordinary(kSpaceByte);
inline const std::string kHome = Extended(scan::kHome);
inline const std::string kUp = Extended(scan::kUp);
inline const std::string kPgUp = Extended(scan::kPgUp);
inline const std::string kLeft = Extended(scan::kLeft);
inline const std::string kRight = Extended(scan::kRight);
inline const std::string kEnd = Extended(scan::kEnd);
inline const std::string kDown = Extended(scan::kDown);
inline const std::string kPgDn = Extended(scan::kPgDn);
inline const std::string kIns = Extended(scan::kIns);
inline const std::string kDel = Extended(scan::kDel);
inline const std::string kF1 = Extended(scan::kF1);
inline const std::string kShiftTab = Extended(scan::kShiftTab);

// The most a paste types: longer than every field of a form together holds
// many times over. A terminal's paste past it has lost its end marker; the
// page types no more of a paste than this.
inline constexpr size_t kLongestPaste = 64 * 1024;

}  // namespace keys
