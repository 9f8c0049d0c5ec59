// Signals for the real terminal. Every signal whose default action ends the
// process is caught: a crash gives the terminal back in the handler and dies
// of the same signal; the others become loop events (through a wake-up
// pipe) that give the terminal back and then end by that same signal.
// SIGTSTP and SIGCONT suspend and resume, SIGWINCH resizes, SIGPIPE and
// SIGXFSZ are ignored so that a failed write reports an error instead.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string_view>

// The pipe the handlers write to; its read end wakes the loop's poll.
bool OpenWakePipe();
int WakeFd();
void DrainWakePipe();

void InstallSignalHandlers();

// What RestoreTerminal gives back: the modes of the terminal (none where
// the link is not a terminal) and the bytes that reset it, written to the
// given descriptor without blocking for long. Set before any handler can
// run the restore; the bytes are copied.
void SetTerminalToRestore(int modesFd, const termios* modes, int writeFd, bool writeIsSocket);
void SetRestoreBytes(std::string_view bytes);
// Written after the restore bytes: the cursor put below the picture, so the
// shell's next line does not land in it. The program's own end sets none.
void SetRestoreEnding(std::string_view bytes);
// Written last of all, after the ending: the keyboard protocol's mode
// popped, so nothing after it is read in the program's key forms.
void SetRestoreLast(std::string_view bytes);

// The one way the terminal is given back; safe in a signal handler; a second
// call does nothing until the terminal is taken again.
void RestoreTerminal();
void MarkTerminalTaken();
bool TerminalIsTaken();

// Loop events, each taken once.
int TakeEndSignal();  // 0: none
bool TakeStop();
bool TakeContinue();
bool TakeResize();
bool EndSignalPending();

// Ends the process by the signal, with its default action.
[[noreturn]] void DieBySignal(int signalNumber);
