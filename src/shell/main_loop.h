// The whole program: the main screen, the menu loop and the exit screen.
#pragma once

#include "output/session.h"
#include "output/write_outcome.h"

// Runs the applicant's session from the main screen to the program's end.
// A completed form is stored (into the session's inbox where it has one),
// handed to the front, told to the host's on_application command where it
// went into an inbox, recorded in the session and followed by the closing
// screens; a file that cannot be written ends on the failure report. calls
// are the writer's clock and write.
[[noreturn]] void RunMainLoop(Session& session, const WriterCalls& calls = {});
// Fade out, paint the main picture on a cleared screen, hide the cursor, fade in.
void ShowMainScreen();
// Fade to the sign-off picture and end the program.
[[noreturn]] void ShowExitScreen();
