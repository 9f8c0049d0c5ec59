// The DOOR32.SYS drop file as the door reads it.
//
// Beyond "no crash": what is read lies in each line's range; a fault leaves
// the caller's values as they were and is one line, naming the file, that
// can be shown on a terminal as it is; and what is read, written out as a
// drop file again, reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/door_file.h"
#include "fuzz_check.h"

namespace {

constexpr std::string_view kFileName = "DOOR32.SYS";

bool Same(const DoorInfo& a, const DoorInfo& b) {
  return a.commType == b.commType && a.commHandle == b.commHandle && a.baudRate == b.baudRate &&
         a.bbsName == b.bbsName && a.userRecord == b.userRecord && a.realName == b.realName &&
         a.handle == b.handle && a.securityLevel == b.securityLevel && a.minutesLeft == b.minutesLeft &&
         a.emulation == b.emulation && a.nodeNumber == b.nodeNumber;
}

DoorInfo Untouched() {
  DoorInfo info;
  info.commType = -7;
  info.bbsName = "untouched";
  info.nodeNumber = -7;
  return info;
}

std::string Written(const DoorInfo& info) {
  std::string text;
  for (const std::string& line :
       {std::to_string(info.commType), std::to_string(info.commHandle), std::to_string(info.baudRate), info.bbsName,
        std::to_string(info.userRecord), info.realName, info.handle, std::to_string(info.securityLevel),
        std::to_string(info.minutesLeft), std::to_string(info.emulation), std::to_string(info.nodeNumber)}) {
    text += line + "\r\n";
  }
  return text;
}

void CheckFault(const std::string& error) {
  Require(error.starts_with(std::string(kFileName) + " line "), "a fault names the file and the line", error);
  for (const char c : error) {
    const auto byte = static_cast<uint8_t>(c);
    Require(byte >= 0x20 && byte < 0x7F, "a fault is one line of plain text", error);
  }
}

void CheckRead(const DoorInfo& info) {
  Require(info.commType == kDoorCommLocal || info.commType == kDoorCommSerial || info.commType == kDoorCommTelnet,
          "the comm type is local, serial or telnet");
  Require(info.commType == kDoorCommLocal || info.commHandle >= 0, "serial and telnet come with a descriptor");
  Require(info.baudRate >= 0 && info.userRecord >= 0 && info.securityLevel >= 0 && info.minutesLeft >= 0 &&
              info.nodeNumber >= 0,
          "counts are not negative");
  Require(info.emulation >= kDoorEmulationAscii && info.emulation <= kDoorEmulationMaxGraphics,
          "the emulation is a known one");
  for (const std::string* text : {&info.bbsName, &info.realName, &info.handle}) {
    Require(text->find('\n') == std::string::npos, "a name is one line", *text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  DoorInfo info = Untouched();
  std::string error;
  if (!ParseDoorFile(text, kFileName, info, error)) {
    CheckFault(error);
    Require(Same(info, Untouched()), "a fault leaves the values as they were");
    return 0;
  }
  CheckRead(info);
  DoorInfo again = Untouched();
  std::string againError;
  Require(ParseDoorFile(Written(info), kFileName, again, againError) && Same(again, info),
          "what is read, written again, reads back the same", againError);
  return 0;
}
