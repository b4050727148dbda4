// Audio output: sound buffers in their own PCM format, mixed into one output
// stream. Volume and pan are in hundredths of a decibel (gain 10^(v/2000), -10000
// is silence; pan attenuates the opposite channel). Streaming buffers carry
// position notifications that wake their worker thread through an event set.
//
// Thread safety: every call may come from any thread; a backend serialises them
// against its mixer.
#pragma once

#include <cstdint>

namespace nimbrel {

constexpr uint16_t kAudioFormatPcm = 1;

// The 16 bytes of a PCM format chunk.
struct AudioFormat {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t samplesPerSec;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
};

// Buffer capabilities. Every buffer supports volume, pan and notifications
// whatever is asked; the flags are kept so callers state what they rely on.
enum AudioBufferFlag : uint32_t {
  BufferCtrlFrequency = 1u << 0,
  BufferCtrlPan = 1u << 1,
  BufferCtrlVolume = 1u << 2,
  BufferCtrlPositionNotify = 1u << 3,
  BufferLocSoftware = 1u << 4,
};

struct AudioBufferDesc {
  uint32_t flags;
  uint32_t bytes;  // buffer size, at least one block
  AudioFormat format;
};

constexpr int32_t kAudioVolumeMin = -10000;
constexpr int32_t kAudioVolumeMax = 0;
constexpr int32_t kAudioPanLeft = -10000;
constexpr int32_t kAudioPanRight = 10000;

// Three (or fewer) auto-reset events. Wait returns the lowest signalled index and
// resets it, or kAudioWaitTimeout. The buffer signals them; a worker waits.
constexpr int kAudioWaitTimeout = -1;
constexpr int kAudioEventCount = 3;

class AudioEvents {
 public:
  virtual ~AudioEvents() = default;
  virtual int Wait(uint32_t timeoutMs) = 0;
  virtual void Signal(int index) = 0;
  // The waiter will not wait again (its thread is about to end). Lets a virtual
  // clock stop waiting for it.
  virtual void Finish() = 0;
};

// A notification position: a byte offset in the buffer, or the stop of playback.
constexpr uint32_t kAudioNotifyStop = 0xFFFFFFFFu;
struct AudioNotify {
  uint32_t offset;
  int event;  // index into the event set
};

class AudioBuffer {
 public:
  virtual ~AudioBuffer() = default;
  // Gives up to two regions covering `bytes` from `offset` (wrapping at the end).
  // The regions hold the buffer's current contents; what is written there reaches
  // the buffer at Unlock. False when offset or size lie outside the buffer.
  virtual bool Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* bytes1, void** region2,
                    uint32_t* bytes2) = 0;
  virtual void Unlock() = 0;
  virtual void Play(bool looping) = 0;
  virtual void Stop() = 0;
  virtual void SetCurrentPosition(uint32_t offset) = 0;
  virtual uint32_t GetCurrentPosition() = 0;  // the play position in bytes
  virtual bool IsPlaying() = 0;
  virtual bool IsLooping() = 0;
  virtual void SetVolume(int32_t volume) = 0;  // -10000..0, clamped
  virtual int32_t GetVolume() = 0;
  virtual void SetPan(int32_t pan) = 0;  // -10000..10000, clamped
  virtual int32_t GetPan() = 0;
  // Position notifications, signalled into `events` as the play position passes
  // each offset (and on Stop for kAudioNotifyStop). The events must outlive the
  // buffer's playback or a later call with count 0.
  virtual bool SetNotificationPositions(AudioEvents* events, const AudioNotify* positions, int count) = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Opens the output with the given mixing format. False when no audio output
  // can be opened.
  virtual bool Open(const AudioFormat& primary) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() = 0;
  // Null when the format is not 8 or 16 bit PCM with one or two channels, or the
  // size is below one block.
  virtual AudioBuffer* CreateBuffer(const AudioBufferDesc& desc) = 0;
  virtual void ReleaseBuffer(AudioBuffer* buffer) = 0;
  virtual AudioEvents* CreateEvents() = 0;
  virtual void ReleaseEvents(AudioEvents* events) = 0;
};

// The machine's audio output as a pull stream: once open, the backend asks its
// source for 16-bit interleaved stereo frames whenever it needs more, from a
// thread of its own. A backend only moves samples; buffers, mixing and
// notifications are the mixer's.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  virtual void Pull(int16_t* frames, uint32_t count) = 0;
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Starts pulling from `source` at about `rate` frames a second; gives the rate
  // it got. False when no output could be opened (nothing is pulled then).
  virtual bool Open(AudioSource* source, uint32_t& rate) = 0;
  // Stops pulling; no Pull runs once it returns.
  virtual void Close() = 0;
};

}  // namespace nimbrel
