#include "sound/music.h"

namespace nimbrel {

MusicStream* PlayMusic(const char*) { return nullptr; }
int StopMusic(MusicStream*) { return 0; }
void FadeOutMusic(MusicStream** stream, int32_t) {
  if (stream) *stream = nullptr;
}
void SetMusicLevel(MusicStream*, int32_t) {}
void SetMusicVolume(MusicStream*, MusicStream*, float) {}
void SetMusicEnabled(uint8_t) {}
void ParseLoopFile(const char*, size_t, uint32_t* loopStart, uint32_t* loopEnd) {
  *loopStart = 0;
  *loopEnd = 0;
}

}  // namespace nimbrel
