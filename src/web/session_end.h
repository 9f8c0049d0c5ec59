// How a browser session ended, as its process's exit status (its log line
// says it in words).
#pragma once

// The program's own failure statuses (57 Device I/O error ... 75) pass
// through as they are; these are the session's own.
inline constexpr int kSessionCompleted = 0;  // the closing screens after a file was written
inline constexpr int kSessionAborted = 90;   // the sign-off without a file
inline constexpr int kSessionIdle = 91;
inline constexpr int kSessionTimeUp = 92;
inline constexpr int kSessionServerStopping = 93;
inline constexpr int kSessionConnectionLost = 94;
inline constexpr int kSessionBadMessage = 95;
inline constexpr int kSessionHandshakeFailed = 96;
