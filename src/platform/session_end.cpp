/*
 * Maps a program's exit status and whether it stored an application, or the signal that ended it,
 * onto a SessionEnd.
 */
#include "platform/session_end.h"

#include <csignal>

SessionEnd ProgramExitEnd(int status, bool stored) {
  if (status != 0) return SessionEnd::kFailed;
  return stored ? SessionEnd::kCompleted : SessionEnd::kAborted;
}

SessionEnd EndSignalEnd(int signalNumber) {
  switch (signalNumber) {
    case SIGHUP: return SessionEnd::kCarrierLost;
    case SIGTERM: return SessionEnd::kServerStopping;
    default: return SessionEnd::kFailed;
  }
}
