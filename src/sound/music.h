// Streamed background music: Ogg Vorbis (or 22050 Hz 16-bit stereo PCM WAV) through a
// two-second looping buffer that one worker thread per track refills second by
// second. A track loops forever, optionally between the two sample positions of its
// ".sli" loop file.
#pragma once

#include <cstdint>
#include <string>

namespace nimbrel {

// One playing track. Callers hold it only as an opaque handle: null means silence
// and every operation accepts null.
struct MusicStream;

// Starts the track at full level and returns its stream, or null (music off, no
// audio output, missing or unreadable file, a path ending in neither ".wav" nor
// ".ogg").
MusicStream* PlayMusic(const char* path);
// Stops at once and waits for the worker to end, then frees the stream: the handle
// is dead afterwards. Returns 1, or 0 when there was nothing to stop.
int StopMusic(MusicStream* stream);
// Hands the stream to a fade-out that frees it by itself once the level drops below
// 0 (about level / step ticks of 100 ms). Clears the caller's handle at once.
void FadeOutMusic(MusicStream** stream, int32_t step);
// Applies a level 0..255 through the music volume scale.
void SetMusicLevel(MusicStream* stream, int32_t level);
// Stores the music volume scale and applies level 255 to each given stream.
void SetMusicVolume(MusicStream* first, MusicStream* second, float scale);
// While 0, PlayMusic returns null; playing streams go on.
void SetMusicEnabled(uint8_t flag);

// The loop points of a ".sli" file's text (only its first 128 bytes count): the
// first two numbers are loop start and loop length in sample frames; a missing
// number reads as 0. Loop end = start + length; equal ends mean no loop.
void ParseLoopFile(const char* text, size_t size, uint32_t* loopStart, uint32_t* loopEnd);

}  // namespace nimbrel
