// The DOOR32.SYS drop file a bulletin board writes before it starts a door:
// how the caller is connected and who they are. Eleven lines, each ended by
// CR LF or LF; lines after the eleventh are ignored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr int kDoorCommLocal = 0;
inline constexpr int kDoorCommSerial = 1;
inline constexpr int kDoorCommTelnet = 2;

inline constexpr int kDoorEmulationAscii = 0;
inline constexpr int kDoorEmulationAnsi = 1;
inline constexpr int kDoorEmulationAvatar = 2;
inline constexpr int kDoorEmulationRip = 3;
inline constexpr int kDoorEmulationMaxGraphics = 4;

// A drop file is a few hundred bytes; anything past this is not one.
inline constexpr size_t kDoorFileMaxBytes = 64 * 1024;

struct DoorInfo {
  int commType = kDoorCommLocal;  // line 1
  int commHandle = 0;             // line 2: an inherited descriptor for serial and telnet
  int baudRate = 0;               // line 3
  std::string bbsName;            // line 4
  int userRecord = 0;             // line 5
  std::string realName;           // line 6
  std::string handle;             // line 7
  int securityLevel = 0;          // line 8
  int minutesLeft = 0;            // line 9
  int emulation = kDoorEmulationAscii;  // line 10
  int nodeNumber = 0;             // line 11
};

// Reads the text of a drop file. On a fault returns false and sets error to
// one line naming the file, the line and what is wrong.
bool ParseDoorFile(std::string_view text, std::string_view fileName, DoorInfo& info, std::string& error);

// Reads and parses the drop file at path; a missing, unreadable or oversized
// file is a fault like a malformed one.
bool ReadDoorFile(const std::string& path, DoorInfo& info, std::string& error);
