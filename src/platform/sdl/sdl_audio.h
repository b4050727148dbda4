// Audio output through SDL: one 16-bit stereo output stream fed by the software
// mixer from SDL's audio thread.
#pragma once

#include <cstdint>

#include "sound/audio_mixer.h"

namespace nimbrel {

class SdlAudio final : public SoftwareMixer {
 public:
  SdlAudio() : SoftwareMixer(false) {}
  ~SdlAudio() override { Close(); }

 protected:
  bool OpenOutput(uint32_t& rate) override;
  void CloseOutput() override;

 private:
  static void Callback(void* self, uint8_t* stream, int bytes);
  uint32_t device_ = 0;
  bool subsystem_ = false;
};

}  // namespace nimbrel
