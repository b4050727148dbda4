#include "app/frame_watch.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "app/shell.h"
#include "files/settings.h"
#include "platform/platform.h"
#include "render/device.h"
#include "render/repeat_skip.h"

namespace nimbrel {

namespace {

constexpr size_t kWatchFrames = 120;  // two seconds at 60 frames a second
// The first second after start-up is left out: its frames make textures and the
// driver meets its first state combinations.
constexpr size_t kWarmUpFrames = 60;
constexpr double kFramePeriodMs = 1000.0 / 60.0;
constexpr uint32_t kLastMillisecondStepUs = 200;

std::array<float, kWatchFrames> drawMs;
size_t drawCount;
size_t warmUpCount;
bool hintGiven;

}  // namespace

void FollowWindowVisibility() {
  auto* device = dynamic_cast<RepeatSkipDevice*>(GetDevice());
  if (!device) return;
  Window* window = platform.window;
  const bool shown = !window || window->Shown();
  device->SetDiscarding(!shown);
  // The window's old picture may be gone: the next frame is shown whatever it holds.
  if (shown && window && window->TakeRepaint()) device->RedrawNextFrame();
}

bool NoteFrameDrawTime(uint64_t ticks, uint64_t frequency) {
  if (frequency == 0 || hintGiven) return false;
  if (warmUpCount < kWarmUpFrames) {
    ++warmUpCount;
    return false;
  }
  drawMs[drawCount % kWatchFrames] = static_cast<float>(1000.0 * static_cast<double>(ticks) / static_cast<double>(frequency));
  ++drawCount;
  if (drawCount < kWatchFrames || (settings.configFlags & FlagFrameSkip)) return false;
  std::array<float, kWatchFrames> sorted = drawMs;
  // The frame 95% of the window are within: 114 of 120.
  const size_t p95 = kWatchFrames * 95 / 100 - 1;
  std::nth_element(sorted.begin(), sorted.begin() + p95, sorted.end());
  if (sorted[p95] <= kFramePeriodMs) return false;
  hintGiven = true;
  char line[200];
  std::snprintf(line, sizeof line,
                "drawing takes %.1f ms for one frame in twenty (over the %.1f ms of a frame): "
                "switching frame skip on in the settings would keep the game at full speed",
                static_cast<double>(sorted[p95]), kFramePeriodMs);
  DebugOutput(line);
  return true;
}

void ResetFrameWatch() {
  drawCount = 0;
  warmUpCount = 0;
  hintGiven = false;
}

void WaitForNextFrame() {
  const uint32_t ahead = PacerIdleMilliseconds();
  if (ahead > 1) {
    // The millisecond clock's count is whole: the frame is due within `ahead` ms
    // but not before `ahead - 1` have passed.
    platform.clock->Sleep(ahead - 1);
  } else if (ahead == 1) {
    platform.clock->SleepMicroseconds(kLastMillisecondStepUs);
  }
}

}  // namespace nimbrel
