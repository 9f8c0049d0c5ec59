/*
 * Checks how a session's ending is classified: from the program's exit status together with a true
 * or false flag, and from the signal that ended it, where SIGINT counts as a failure.
 */
#include "platform/session_end.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(SessionEnds, OfTheProgramsOwnExitAndOfASignal) {
  EXPECT_EQ(ProgramExitEnd(0, true), SessionEnd::kCompleted);
  EXPECT_EQ(ProgramExitEnd(0, false), SessionEnd::kAborted);  // the applicant left
  EXPECT_EQ(ProgramExitEnd(61, true), SessionEnd::kFailed);
  EXPECT_EQ(ProgramExitEnd(61, false), SessionEnd::kFailed);
  EXPECT_EQ(EndSignalEnd(SIGHUP), SessionEnd::kCarrierLost);
  EXPECT_EQ(EndSignalEnd(SIGTERM), SessionEnd::kServerStopping);
  EXPECT_EQ(EndSignalEnd(SIGINT), SessionEnd::kFailed);
}

}  // namespace
