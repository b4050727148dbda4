// What the shell's loop watches besides the pacer: whether the window is worth
// drawing into, how long drawing takes (to suggest frame skip once when drawing
// cannot keep up), and how to wait for the next frame without spinning.
#pragma once

#include <cstdint>

namespace nimbrel {

// Called before each drawn frame. While the window is minimised or hidden the
// frame is drawn into nothing (the game's own drawing code runs as ever, so the
// game stays the same frame for frame); on the first frame it is shown again, or
// after it was uncovered, the picture is drawn and presented in full.
void FollowWindowVisibility();

// One drawn frame took `ticks` of a counter running at `frequency`. When the 95th
// percentile of the last two seconds of drawn frames (after the first second of
// the run) is over a 60 Hz period and
// frame skip is off, tells the player once that frame skip would keep the game at
// full speed; the setting itself is never changed. True on the call that told.
bool NoteFrameDrawTime(uint64_t ticks, uint64_t frequency);
// Forgets the frames seen and whether the hint was given (a new run).
void ResetFrameWatch();

// Waits until the pacer's next frame is due: whole milliseconds asleep, then short
// sleeps for the last one, so the loop neither spins nor starts a frame late.
void WaitForNextFrame();

}  // namespace nimbrel
