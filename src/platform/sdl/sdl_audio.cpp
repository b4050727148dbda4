#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <string>

#include "platform/platform.h"

namespace nimbrel {

namespace {
constexpr uint32_t kOutputRate = 44100;
}

bool SdlAudioOutput::Open(AudioSource* source, uint32_t& rate) {
  source_ = source;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    DebugOutput(std::string("audio: ") + SDL_GetError());
    return false;
  }
  subsystem_ = true;
  SDL_AudioSpec want{};
  // Mixing at 44100 Hz or more keeps the 44100 Hz music as it was encoded instead of
  // folding its top octave down into a 22050 Hz output; lower rates are resampled up.
  want.freq = int(rate < kOutputRate ? kOutputRate : rate);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;  // about 23 ms
  want.callback = &SdlAudioOutput::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // SDL converts format and channels for us; a different rate we mix to directly.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    DebugOutput(std::string("audio: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
    return false;
  }
  rate = uint32_t(have.freq);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioOutput::Close() {
  if (device_) SDL_CloseAudioDevice(device_);  // waits for a callback in progress
  device_ = 0;
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_ = false;
}

void SdlAudioOutput::Callback(void* self, uint8_t* stream, int bytes) {
  static_cast<SdlAudioOutput*>(self)->source_->Pull(reinterpret_cast<int16_t*>(stream), uint32_t(bytes) / 4);
}

}  // namespace nimbrel
