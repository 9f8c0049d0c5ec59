// When a presented frame goes out to the terminal. The VGA shows the screen
// as it stands at each refresh, 70 times a second, so a presented frame goes
// out at the start of the next refresh period, replaced meanwhile by any
// newer one (changes faster than the refresh were never seen). And a
// terminal that has not yet shown the last frame gets no new one: a frame
// that falls due within a round trip of the last (a fade on a slow link)
// asks a status report (a fence) and waits for the answer, where the
// terminal answers them; a frame later than that finds the last one shown
// and asks nothing, so a fast link or a typed key costs no answer upstream.
// Elsewhere, and always, a frame waits until the kernel has taken every
// byte. So a slow link drops frames instead of stretching the animation,
// and the newest frame always goes out, diffed against what the terminal
// has.
#pragma once

#include <cstdint>

struct FramePacing {
  bool fences = false;          // the terminal answers status reports
  int fencesOut = 0;            // fences sent and not yet answered
  int64_t fenceSentMicros = 0;  // when the oldest unanswered fence went
  bool lastUnconfirmed = false;  // the last frame went out after the last answered fence
  int64_t lastFrameMicros = 0;   // when it went
  // How long after it went the last frame counts as shown without asking:
  // the link's round trip.
  int64_t settleMicros = 0;
};

// The status report asked before a frame that waits, and its answer.
inline constexpr const char* kFenceQuestion = "\x1b[5n";
inline constexpr const char* kFenceAnswer = "\x1b[0n";

// A fence not answered in this time is taken as lost: from then on frames
// wait only for the kernel.
inline constexpr int64_t kFenceGiveUpMicros = 3000000;

// The start of the refresh after the one in which a frame was presented
// (for the first of frames presented one after another and not yet sent).
int64_t FrameDue(int64_t heldSinceMicros);

// Whether the frame held since then may go out now.
bool MaySendFrame(const FramePacing& pacing, int64_t nowMicros, int64_t heldSinceMicros, bool outputQueued);
// When it should be tried again, or -1 when it waits for the terminal
// instead (output still queued or a fence unanswered).
int64_t NextFrameChance(const FramePacing& pacing, int64_t heldSinceMicros, bool outputQueued);
// The frame held since then is due and waits on the last one: a fence is
// to be asked now (FenceAsked once it is sent).
bool FenceWanted(const FramePacing& pacing, int64_t nowMicros, int64_t heldSinceMicros);
void FenceAsked(FramePacing& pacing, int64_t nowMicros);
// A frame went out.
void FrameSent(FramePacing& pacing, int64_t nowMicros);
void FenceAnswered(FramePacing& pacing);
// Gives up on fences that were not answered in time.
void CheckFences(FramePacing& pacing, int64_t nowMicros);
