// The software mixer over an audio output: it keeps the sound buffers, mixes
// the playing ones into 16-bit stereo output at the output rate, signals position
// notifications and serves the event sets the music workers wait on.
//
// One mutex guards everything: the output thread holds it while mixing, the game
// thread and the music workers while they touch a buffer. Locked regions are
// staging copies written back at Unlock, so a worker filling half a buffer never
// shares bytes with the mixer reading the other half.
//
// On the virtual clock (the null backend) waits time out only when Advance moves the
// clock past them, and Advance lets every music worker settle before it mixes the
// next step, so what a test hears does not depend on thread timing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio.h"

namespace nimbrel {

class SoftwareMixer;

class MixerEvents final : public AudioEvents {
 public:
  explicit MixerEvents(SoftwareMixer* mixer) : mixer_(mixer) {}
  int Wait(uint32_t timeoutMs) override;
  void Signal(int index) override;
  void Finish() override;

 private:
  friend class SoftwareMixer;
  friend class MixerBuffer;
  SoftwareMixer* mixer_;
  uint32_t signalled_ = 0;  // one bit per event
  bool waiting_ = false;
  bool finished_ = false;
  uint64_t deadlineMs_ = 0;  // virtual clock only
  std::condition_variable wake_;
};

class MixerBuffer final : public AudioBuffer {
 public:
  MixerBuffer(SoftwareMixer* mixer, const AudioBufferDesc& desc);
  bool Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* bytes1, void** region2,
            uint32_t* bytes2) override;
  void Unlock() override;
  void Play(bool looping) override;
  void Stop() override;
  void SetCurrentPosition(uint32_t offset) override;
  uint32_t GetCurrentPosition() override;
  bool IsPlaying() override;
  bool IsLooping() override;
  void SetVolume(int32_t volume) override;
  int32_t GetVolume() override;
  void SetPan(int32_t pan) override;
  int32_t GetPan() override;
  bool SetNotificationPositions(AudioEvents* events, const AudioNotify* positions, int count) override;

 private:
  friend class SoftwareMixer;
  void UpdateGains();
  void StopLocked();

  SoftwareMixer* mixer_;
  AudioBufferDesc desc_;
  uint32_t frames_;  // whole blocks in the buffer
  std::vector<uint8_t> data_;
  std::vector<uint8_t> staging_;
  bool locked_ = false;
  uint32_t lockOffset_ = 0, lockBytes1_ = 0, lockBytes2_ = 0;
  bool playing_ = false;
  bool looping_ = false;
  uint64_t position_ = 0;  // in frames, 32.32 fixed point
  int32_t volume_ = 0;
  int32_t pan_ = 0;
  float gainLeft_ = 1.0f, gainRight_ = 1.0f;
  MixerEvents* events_ = nullptr;
  std::vector<AudioNotify> notify_;
};

class SoftwareMixer : public AudioDevice, public AudioSource {
 public:
  // Mixes into `output` (none: only a virtual clock's Advance pulls).
  SoftwareMixer(AudioOutput* output, bool virtualClock);
  ~SoftwareMixer() override;

  bool Open(const AudioFormat& primary) override;
  void Close() override;
  bool IsOpen() override;
  AudioBuffer* CreateBuffer(const AudioBufferDesc& desc) override;
  void ReleaseBuffer(AudioBuffer* buffer) override;
  AudioEvents* CreateEvents() override;
  void ReleaseEvents(AudioEvents* events) override;

  // Mixes `frames` interleaved stereo frames at OutputRate() into `out`.
  void Mix(int16_t* out, uint32_t frames);
  void Pull(int16_t* frames, uint32_t count) override { Mix(frames, count); }
  uint32_t OutputRate();

 protected:
  // Virtual clock: moves time on by `ms`, mixing the frames due in steps of at most
  // 10 ms into `capture` (when given) and letting the workers settle around each.
  void AdvanceVirtual(uint32_t ms, std::vector<int16_t>* capture);
  uint64_t VirtualMilliseconds();
  // Off: the virtual clock moves on without waiting for the workers to settle, so
  // they decode at their own pace and what is mixed may differ from run to run
  // (nothing the game keeps depends on it).
  void SetVirtualLockstep(bool on) { lockstep_ = on; }

 public:
  // Virtual clock: every SetVolume so far (the first 4096), with its buffer.
  struct VolumeChange {
    const AudioBuffer* buffer;
    int32_t volume;
  };
  std::vector<VolumeChange> VolumeChanges();

 protected:

 private:
  friend class MixerEvents;
  friend class MixerBuffer;
  bool lockstep_ = true;
  void WaitQuiescent();
  bool QuiescentLocked() const;

  std::mutex mutex_;
  std::condition_variable quiescent_;
  AudioOutput* const output_;
  const bool virtualClock_;
  bool open_ = false;
  uint32_t rate_ = 22050;
  uint64_t virtualMs_ = 0;
  uint64_t mixedFrames_ = 0;  // virtual clock: frames mixed since Open
  std::vector<std::unique_ptr<MixerBuffer>> buffers_;
  std::vector<std::unique_ptr<MixerEvents>> events_;
  std::vector<float> accumulator_;
  std::vector<VolumeChange> volumeChanges_;
};

// Volume or pan in hundredths of a decibel to a linear gain (0 at -10000 and below).
float AudioGain(int32_t hundredthsDb);

}  // namespace nimbrel
