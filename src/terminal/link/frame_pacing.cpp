/*
 * Pure decisions over a FramePacing record. The loop asks MaySendFrame or FenceWanted with the
 * time the frame has been held. It then reports FrameSent, FenceAsked and FenceAnswered, and
 * CheckFences turns fences off for good when one goes unanswered too long.
 */
#include "terminal/link/frame_pacing.h"

#include "platform/vga.h"

namespace {

// The last frame went out too recently to count as shown, and no answer
// says it was.
bool WaitsOnTheLast(const FramePacing& pacing, int64_t nowMicros) {
  return pacing.fences && pacing.lastUnconfirmed && nowMicros - pacing.lastFrameMicros < pacing.settleMicros;
}

}  // namespace

int64_t FrameDue(int64_t heldSinceMicros) {
  const int64_t period = heldSinceMicros * kRefreshPerSecond / 1000000;
  // This rounds the next period's start up to a whole microsecond. At 70 refreshes a second, held
  // since 20000 gives period 1 and due (2000000+69)/70 = 28572.
  return ((period + 1) * 1000000 + kRefreshPerSecond - 1) / kRefreshPerSecond;
}

bool MaySendFrame(const FramePacing& pacing, int64_t nowMicros, int64_t heldSinceMicros, bool outputQueued) {
  return !outputQueued && pacing.fencesOut == 0 && nowMicros >= FrameDue(heldSinceMicros) &&
         !WaitsOnTheLast(pacing, nowMicros);
}

int64_t NextFrameChance(const FramePacing& pacing, int64_t heldSinceMicros, bool outputQueued) {
  if (outputQueued || pacing.fencesOut > 0) return -1;
  return FrameDue(heldSinceMicros);
}

bool FenceWanted(const FramePacing& pacing, int64_t nowMicros, int64_t heldSinceMicros) {
  return pacing.fencesOut == 0 && nowMicros >= FrameDue(heldSinceMicros) && WaitsOnTheLast(pacing, nowMicros);
}

void FenceAsked(FramePacing& pacing, int64_t nowMicros) {
  // Only the first fence of a run stamps the time, so CheckFences measures from the oldest
  // unanswered one.
  if (pacing.fencesOut == 0) pacing.fenceSentMicros = nowMicros;
  ++pacing.fencesOut;
}

void FrameSent(FramePacing& pacing, int64_t nowMicros) {
  pacing.lastUnconfirmed = true;
  pacing.lastFrameMicros = nowMicros;
}

void FenceAnswered(FramePacing& pacing) {
  if (pacing.fencesOut > 0) --pacing.fencesOut;
  // The last frame counts as shown only once every fence out has been answered.
  if (pacing.fencesOut == 0) pacing.lastUnconfirmed = false;
}

void CheckFences(FramePacing& pacing, int64_t nowMicros) {
  if (pacing.fencesOut > 0 && nowMicros - pacing.fenceSentMicros > kFenceGiveUpMicros) {
    pacing.fences = false;
    pacing.fencesOut = 0;
  }
}
