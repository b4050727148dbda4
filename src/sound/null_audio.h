// Silent audio for tests and the headless tool: the software mixer on a virtual
// clock, with no output device. Nothing plays until Advance moves the clock; what
// would have been heard can be kept for inspection.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/audio_mixer.h"

namespace nimbrel {

class NullAudio final : public SoftwareMixer {
 public:
  NullAudio() : SoftwareMixer(nullptr, true) {}
  ~NullAudio() override { Close(); }

  // Mixes `ms` of output (in steps of 10 ms) and fires the music workers' time-outs
  // as the clock passes them; returns once every worker has settled.
  void Advance(uint32_t ms) { AdvanceVirtual(ms, capture ? &output : nullptr); }
  uint64_t Milliseconds() { return VirtualMilliseconds(); }
  using SoftwareMixer::SetVirtualLockstep;

  bool Open(const AudioFormat& primary) override { return !failOpen && SoftwareMixer::Open(primary); }

  bool failOpen = false;       // Open fails, as with no audio device
  bool capture = false;        // keep the mixed output in `output`
  std::vector<int16_t> output; // interleaved stereo at OutputRate()
};

}  // namespace nimbrel
