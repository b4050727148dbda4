// The system clock through SDL.
#pragma once

#include "platform/platform.h"

namespace nimbrel {

class SdlClock : public Clock {
 public:
  uint32_t Milliseconds() override;
  uint64_t PerformanceCounter() override;
  uint64_t PerformanceFrequency() override;
  void Sleep(uint32_t ms) override;
  void SleepMicroseconds(uint32_t us) override;
};

}  // namespace nimbrel
