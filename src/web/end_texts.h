// What the page says when a session ends, for each END the wire carries.
// The build writes them into the page's script.
#pragma once

#include <string>

#include "platform/session_limits.h"
#include "web/wire.h"

namespace wire {

// The last of EndHow: the page holds one text for each value up to it.
inline constexpr EndHow kLastEndHow = EndHow::kFailure;

inline std::string EndText(EndHow how) {
  switch (how) {
    case EndHow::kProgramEnded:
      break;
    case EndHow::kIdle:
      return "The session has ended: no key was pressed for " + std::to_string(kIdleLimitMinutes) + " minutes.";
    case EndHow::kTimeUp:
      static_assert(kSessionLimitMinutes == 60, "the text says one hour");
      return "The session has ended: a session lasts one hour at most.";
    case EndHow::kServerStopping:
      return "The session has ended: the server is stopping.";
    case EndHow::kFailure:
      return "The session has ended: something went wrong.";
  }
  return "The session has ended.";
}

}  // namespace wire
