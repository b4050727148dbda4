// Feeds arbitrary bytes as a sound-effect WAV (parsed, loaded, played and mixed)
// and as a WAV music file (its "data" chunk looked up through the file system).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fs/file_system.h"
#include "sound/null_audio.h"
#include "platform/platform.h"
#include "sound/sound_effects.h"
#include "sound/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nimbrel;
  static NullAudio* audio = [] {
    auto* a = new NullAudio();
    platform.audio = a;
    if (InitSound(nullptr) != 1) std::abort();
    return a;
  }();
  WavSound wav;
  if (ParseWav(data, size, &wav)) {
    if (wav.dataOffset + wav.dataSize > size) std::abort();
  }
  const char* path = "FUZZ/INPUT.WAV";
  RemoveOverlayFile(path);
  AddOverlayFile(path, std::make_shared<const std::vector<uint8_t>>(data, data + size));
  if (LoadSoundEffect(0, path)) {
    PlaySoundEffectPan(0, 0.3f, 1);
    audio->Advance(10);
    StopSoundEffect(0);
  }
  if (auto file = OpenInputFile(path)) {
    uint32_t start = 0, bytes = 0;
    if (FindWavData(*file, &start, &bytes) && uint64_t(start) + bytes > size) std::abort();
  }
  RemoveOverlayFile(path);
  return 0;
}
