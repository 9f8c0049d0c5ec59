// The real terminal as the platform: raw keyboard input, the 80 x 25 screen
// drawn at the top-left in UTF-8 or code page 437 with 24-bit, 256 or 16
// colours, and the terminal given back on every way out. In a door the
// terminal is a BBS caller's, over telnet or the board's standard input
// and output, with the board's minutes and an idle limit.
#pragma once

#include <functional>
#include <optional>

#include "platform/session_end.h"
#include "terminal/terminal_plan.h"

// Makes the planned terminal the active platform. Returns the exit status
// when the program ends here instead, before anything is drawn: a door's
// caller without ANSI is told so (0); standard input or output is not a
// terminal outside a door, said on standard error (2). The platform tells
// sessionEnded how the session ended.
std::optional<int> StartTerminalPlatform(const TerminalPlan& plan, std::function<void(SessionEnd)> sessionEnded);
