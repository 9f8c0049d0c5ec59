// The real terminal as the platform: raw keyboard input, the 80 x 25 screen
// drawn at the top-left in UTF-8 or code page 437 with 24-bit, 256 or 16
// colours, and the terminal given back on every way out. Behind a caller's
// link (a BBS door's) the terminal is a caller's, over telnet or the
// board's standard input and output, with the link's limits and warnings.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/caller_link.h"
#include "platform/session_end.h"
#include "terminal/terminal_plan.h"

// Makes the planned terminal, reached through the caller's link, the
// active platform. Returns the exit status when the program ends here
// instead, before anything is drawn: a caller the link refuses (a door's
// caller without ANSI) is told so (0); standard input or output is not a
// terminal where the plan needs one, said on standard error (2). The
// platform tells sessionEnded how the session ended.
std::optional<int> StartTerminalPlatform(const TerminalPlan& plan, std::unique_ptr<CallerLink> caller,
                                         std::function<void(SessionEnd)> sessionEnded);
