// DOOR32.SYS drop files for starting the program as a door.
#pragma once

#include <filesystem>
#include <string>

struct DropFileLines {
  int commType = 2;  // 0 local, 1 serial, 2 telnet
  int handle = 3;    // the caller's descriptor
  int minutesLeft = 60;
  int emulation = 1;  // 0 ASCII, 1 ANSI
};

// The eleven lines, each ended by CR LF as boards write them.
std::string DropFileText(const DropFileLines& lines);
// Writes DOOR32.SYS into the directory and returns its path.
std::filesystem::path WriteDropFile(const std::filesystem::path& directory, const DropFileLines& lines);
