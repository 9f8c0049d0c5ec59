// A BBS caller as the link the terminal front is given: the connection's
// telnet, the board's minutes and the idle limit, the warnings on the
// caller's last row and the line that ends the session.
#pragma once

#include <cstdint>
#include <memory>

#include "door/door_caller.h"
#include "door/door_session.h"
#include "platform/caller_link.h"

// The caller's link, its clock started at nowMicros.
std::unique_ptr<CallerLink> NewDoorLink(const DoorCaller& caller, int64_t nowMicros, const DoorLimits& limits = {});
