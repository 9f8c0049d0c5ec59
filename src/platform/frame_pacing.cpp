/*
 * Tracks the refresh period of the last frame sent and the count of unanswered status-report
 * fences. The front asks MaySendFrame or NextFrameChance before sending, calls FrameSent after,
 * FenceAnswered on each answer, and CheckFences on its timer.
 */
#include "platform/frame_pacing.h"

#include "platform/vga.h"

int64_t RefreshPeriod(int64_t nowMicros) { return nowMicros * kRefreshPerSecond / 1000000; }

namespace {
// Rounds up to the first microsecond whose RefreshPeriod is period, so a retry then is never
// early.
int64_t PeriodStart(int64_t period) { return (period * 1000000 + kRefreshPerSecond - 1) / kRefreshPerSecond; }
}  // namespace

bool MaySendFrame(const FramePacing& pacing, int64_t nowMicros, bool outputQueued) {
  if (outputQueued || pacing.fencesOut > 0) return false;
  return RefreshPeriod(nowMicros) > pacing.lastSentPeriod;
}

int64_t NextFrameChance(const FramePacing& pacing, int64_t nowMicros, bool outputQueued) {
  if (outputQueued || pacing.fencesOut > 0) return -1;
  if (RefreshPeriod(nowMicros) > pacing.lastSentPeriod) return nowMicros;
  return PeriodStart(pacing.lastSentPeriod + 1);
}

void FrameSent(FramePacing& pacing, int64_t nowMicros) {
  pacing.lastSentPeriod = RefreshPeriod(nowMicros);
  if (!pacing.fences) return;
  // Only the first unanswered fence sets the time, so the timeout counts from the oldest.
  if (pacing.fencesOut == 0) pacing.fenceSentMicros = nowMicros;
  ++pacing.fencesOut;
}

void FenceAnswered(FramePacing& pacing) {
  if (pacing.fencesOut > 0) --pacing.fencesOut;
}

void CheckFences(FramePacing& pacing, int64_t nowMicros) {
  if (pacing.fencesOut > 0 && nowMicros - pacing.fenceSentMicros > kFenceGiveUpMicros) {
    // Fences stay off for the rest of the session.
    pacing.fences = false;
    pacing.fencesOut = 0;
  }
}
