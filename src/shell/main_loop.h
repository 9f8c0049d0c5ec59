// The whole program: the main screen, the menu loop and the exit screen.
#pragma once

[[noreturn]] void RunMainLoop();
// Fade out, paint the main picture on a cleared screen, hide the cursor, fade in.
void ShowMainScreen();
// Fade to the sign-off picture and end the program.
[[noreturn]] void ShowExitScreen();
