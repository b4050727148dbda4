// Audio output through SDL: one 16-bit stereo output stream, pulled from SDL's
// audio thread.
#pragma once

#include <cstdint>

#include "platform/audio.h"

namespace nimbrel {

class SdlAudioOutput final : public AudioOutput {
 public:
  ~SdlAudioOutput() override { Close(); }
  bool Open(AudioSource* source, uint32_t& rate) override;
  void Close() override;

 private:
  static void Callback(void* self, uint8_t* stream, int bytes);
  AudioSource* source_ = nullptr;
  uint32_t device_ = 0;
  bool subsystem_ = false;
};

}  // namespace nimbrel
