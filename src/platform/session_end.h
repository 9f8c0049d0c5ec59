// How an applicant's session ended, as its owner records it. The fronts
// report the ends they make themselves (a signal, a door's minutes, a
// connection gone); the program reports its own.
#pragma once

enum class SessionEnd { kCompleted, kAborted, kTimeUp, kIdle, kCarrierLost, kServerStopping, kFailed };

// The end of a program that ends by itself: status 0 is completed where an
// application was stored, else aborted (the applicant left); any other
// status failed.
SessionEnd ProgramExitEnd(int status, bool stored);

// The end by a signal: a hangup is a lost carrier, SIGTERM the host
// stopping the program; any other failed.
SessionEnd EndSignalEnd(int signalNumber);
