// When a presented frame goes out to the terminal. A display shows at most
// one picture a refresh (the VGA 70 a second), so a frame goes out at most
// once a refresh period; one presented later in the same period waits for
// the next, and is replaced if a newer one comes first. And a terminal that
// has not yet shown the last frame gets no new one: where it answers status
// reports, each frame is followed by one (a fence) and the next waits for
// the answer; elsewhere the next waits until the kernel has taken every
// byte. So a slow link drops frames instead of stretching the animation,
// and the newest frame always goes out, diffed against what the terminal
// has.
#pragma once

#include <cstdint>

struct FramePacing {
  int64_t lastSentPeriod = -1;  // refresh period of the last frame sent
  bool fences = false;          // the terminal answers status reports
  int fencesOut = 0;            // fences sent and not yet answered
  int64_t fenceSentMicros = 0;  // when the oldest unanswered fence went
};

// The status report asked after a frame, and its answer.
inline constexpr const char* kFenceQuestion = "\x1b[5n";
inline constexpr const char* kFenceAnswer = "\x1b[0n";

// A fence not answered in this time is taken as lost: from then on frames
// wait only for the kernel.
inline constexpr int64_t kFenceGiveUpMicros = 3000000;

int64_t RefreshPeriod(int64_t nowMicros);

// Whether a frame may go out now.
bool MaySendFrame(const FramePacing& pacing, int64_t nowMicros, bool outputQueued);
// When a held frame should be tried again: the next refresh period, or -1
// when it waits for the terminal instead (output or a fence).
int64_t NextFrameChance(const FramePacing& pacing, int64_t nowMicros, bool outputQueued);
// A frame went out (with a fence where the terminal answers them).
void FrameSent(FramePacing& pacing, int64_t nowMicros);
void FenceAnswered(FramePacing& pacing);
// Gives up on fences that were not answered in time.
void CheckFences(FramePacing& pacing, int64_t nowMicros);
