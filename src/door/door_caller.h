// Where a door's caller is, from the DOOR32.SYS drop file: comm type 2 is
// a telnet connection on the inherited socket it names, comm type 1 the
// caller's line on the descriptor it names (driven like a local terminal),
// comm type 0 standard input and output.
#pragma once

#include <string>

struct DoorCaller {
  int input = 0;
  int output = 1;
  bool telnet = false;
  int minutesLeft = 0;
  bool ansi = true;  // false: the caller's terminal shows plain ASCII only
  std::string handle;  // the board user's handle, for the session log
  int node = 0;        // the board's node number
};

// Reads the drop file and checks the descriptor it names. On a fault
// returns false with one line in error, before anything is written.
bool OpenDoorCaller(const std::string& dropFile, DoorCaller& caller, std::string& error);
