// A clock on virtual time: it moves only when told to (or when slept on).
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace nimbrel {

class FakeClock : public Clock {
 public:
  // With advancePerRead set, time runs on by itself (a loop that spins gets somewhere).
  uint32_t Milliseconds() override {
    uint32_t t = now;
    if (advancePerRead) Advance(advancePerRead);
    return t;
  }
  uint64_t PerformanceCounter() override { return counter; }
  uint64_t PerformanceFrequency() override { return frequency; }
  // Sleeping passes virtual time, so a loop that waits still gets somewhere.
  void Sleep(uint32_t ms) override {
    slept += ms;
    Advance(ms);
  }
  // Whole milliseconds pass once enough short sleeps add up to them.
  void SleepMicroseconds(uint32_t us) override {
    sleptMicroseconds += us;
    pendingMicroseconds += us;
    Advance(pendingMicroseconds / 1000);
    pendingMicroseconds %= 1000;
  }

  // Moves the millisecond clock and the counter on together.
  void Advance(uint32_t ms) {
    now += ms;
    counter += uint64_t{ms} * frequency / 1000;
  }
  void Set(uint32_t ms) { Advance(ms - now); }

  uint32_t now = 0;
  uint64_t counter = 0;
  uint64_t frequency = 1000000;
  uint32_t slept = 0;
  uint64_t sleptMicroseconds = 0;
  uint32_t pendingMicroseconds = 0;
  uint32_t advancePerRead = 0;
};

}  // namespace nimbrel
