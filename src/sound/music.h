// Streamed background music: Ogg Vorbis (or 22050 Hz 16-bit stereo PCM WAV) through a
// two-second looping buffer that one worker thread per track refills second by
// second. A track loops forever, optionally between the two sample positions of its
// ".sli" loop file.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nimbrel {

class AudioBuffer;
class AudioDevice;
class AudioEvents;
class InputFile;
class MusicDecoder;

enum MusicKind : uint8_t { MusicWav = 0, MusicOgg = 1 };
enum MusicFade : uint8_t { FadeNone = 0, FadeOut = 2 };

// One playing track. Callers keep it as a handle; null means silence and every
// operation accepts null. Fields the worker and the game thread share are atomic.
struct MusicStream {
  uint8_t kind;
  AudioBuffer* buffer;
  std::thread thread;
  AudioEvents* events;  // [0] offset 0 reached, [1] the middle reached, [2] stopped
  uint32_t rate;        // bytes per half-buffer = rate * 4
  std::thread::id threadId;
  std::unique_ptr<InputFile> file;  // WAV only; an Ogg track's file belongs to its decoder
  std::unique_ptr<MusicDecoder> decoder;
  uint32_t dataStart;  // WAV: file offset of the first sample, the loop point
  uint32_t loopStart;  // Ogg: sample frame to jump back to
  uint32_t loopEnd;    // Ogg: sample frame at which to jump; equal to loopStart without a loop
  std::string loopFile;  // Ogg: the loop-point file's path, named when its loop is not used
  std::atomic<uint8_t> fadeMode;
  std::atomic<int32_t> fadeStep;
  std::atomic<int32_t> level;  // the scaled level last applied
  uint32_t dataEnd;            // WAV: file offset just past the "data" chunk
  std::atomic<bool> fileOpen;  // false once the worker closed the track
  AudioDevice* device;         // the output the buffer and events belong to
};

// Process-wide music state.
struct MusicState {
  std::atomic<float> volume;    // 0..1 in use
  std::atomic<uint8_t> enabled;
  std::mutex freeLock;          // serialises freeing streams; guards `live`
  std::condition_variable freed;
  std::vector<MusicStream*> live;  // every stream not yet freed
};
extern MusicState music;

// Starts the track at full level and returns its stream, or null (music off, no
// audio output, missing or unreadable file, a path ending in neither ".wav" nor
// ".ogg"). The first second is decoded by the worker, never here.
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
// Stops every stream, fading ones included, and waits until all are freed.
void StopAllMusic();
size_t LiveMusicStreams();

// The loop points of a ".sli" file's text (only its first 128 bytes count): the
// first two numbers are loop start and loop length in sample frames; a missing
// number reads as 0. Loop end = start + length; equal ends mean no loop.
void ParseLoopFile(const char* text, size_t size, uint32_t* loopStart, uint32_t* loopEnd);

}  // namespace nimbrel
