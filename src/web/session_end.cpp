/*
 * Turns a session process's exit status into the words of its log line.
 */
#include "web/session_end.h"

#include "screen/text_console.h"

std::string SessionEndWords(int exitStatus) {
  switch (exitStatus) {
    case kSessionCompleted:
      return "completed";
    case kSessionAborted:
      return "left without applying";
    case kSessionIdle:
      return "idle limit";
    case kSessionTimeUp:
      return "session time limit";
    case kSessionServerStopping:
      return "server stopping";
    case kSessionConnectionLost:
      return "connection lost";
    case kSessionBadMessage:
      return "malformed message";
    case kSessionHandshakeFailed:
      return "WebSocket handshake failed";
    default:
      // Any other status is taken as one of the program's failures, named by FailureMessage with
      // the number beside it.
      return "failed: " + std::string(FailureMessage(exitStatus)) + " (status " + std::to_string(exitStatus) + ")";
  }
}
