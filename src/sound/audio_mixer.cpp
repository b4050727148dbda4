/*
 * Mixes PCM buffers in software into 16-bit stereo and wakes the workers that refill them. Mix
 * walks the playing buffers, moves their positions on and signals the events whose offsets were
 * passed; workers sleep on those events in MixerEvents::Wait. Mix is driven by the audio output
 * or, with the virtual clock, by AdvanceVirtual, which in lockstep lets the workers settle around
 * each step. One mutex in the mixer guards buffers, events and clock alike, and functions whose
 * names end in Locked expect the caller to hold it.
 */
#include "sound/audio_mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/platform.h"

namespace nimbrel {

namespace {

constexpr uint32_t kMinRate = 100;
constexpr uint32_t kMaxRate = 200000;
constexpr uint32_t kMaxBufferBytes = 1u << 28;
// The clock moves in steps this small so that notifications and time-outs reach a worker soon
// after they fall due.
constexpr uint32_t kVirtualStepMs = 10;
constexpr size_t kVolumeChangesKept = 4096;
// A worker that has not settled after this long is stuck; mixing goes on without it.
constexpr auto kQuiescentLimit = std::chrono::seconds(10);

template <typename T>
T Clamp(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// One sample of channel `c` of frame `i`, scaled to the 16-bit range.
template <int Bits, int Channels>
inline float Sample(const uint8_t* data, uint32_t i, int c) {
  if constexpr (Bits == 8) {
    // 8-bit PCM is unsigned with its middle at 128: 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512.
    return (float(data[i * Channels + c]) - 128.0f) * 256.0f;
  } else {
    const uint8_t* p = data + (size_t(i) * Channels + c) * 2;
    // Puts the little-endian sample together byte by byte, so neither alignment nor the host's
    // byte order matters: FF FF gives -1.
    return float(int16_t(uint16_t(p[0] | (p[1] << 8))));
  }
}

// Mixes up to `frames` output frames of one buffer into `acc`. Returns the frames
// consumed; sets `ended` when a one-shot buffer ran out.
template <int Bits, int Channels>
uint32_t MixVoice(const uint8_t* data, uint32_t n, bool looping, uint64_t& pos, uint64_t step, float gl,
                  float gr, float* acc, uint32_t frames, bool& ended) {
  // Positions are 32.32 fixed point: the upper half is the frame, the lower half the fraction
  // between it and the next.
  const uint64_t end = uint64_t(n) << 32;
  // A silent voice skips the sample work but still moves its position, so it ends and notifies on
  // time.
  const bool silent = gl == 0.0f && gr == 0.0f;
  uint32_t i = 0;
  for (; i < frames; ++i) {
    if (pos >= end) {
      if (!looping) {
        ended = true;
        break;
      }
      // A remainder, not a single subtraction, because one step can be longer than a very short
      // buffer. The fraction survives the wrap.
      pos %= end;
    }
    if (!silent) {
      const uint32_t idx = uint32_t(pos >> 32);
      const float frac = float(uint32_t(pos)) * (1.0f / 4294967296.0f);
      // The frame to blend with must not lie past the end. In a buffer of 4 frames, frame 3 blends
      // with frame 0 when looping and with itself otherwise.
      const uint32_t next = idx + 1 < n ? idx + 1 : (looping ? 0 : idx);
      float l = Sample<Bits, Channels>(data, idx, 0);
      float r = Channels == 2 ? Sample<Bits, Channels>(data, idx, 1) : l;
      if (frac != 0.0f) {
        const float l2 = Sample<Bits, Channels>(data, next, 0);
        const float r2 = Channels == 2 ? Sample<Bits, Channels>(data, next, 1) : l2;
        l += (l2 - l) * frac;
        r += (r2 - r) * frac;
      }
      acc[2 * i] += l * gl;
      acc[2 * i + 1] += r * gr;
    }
    pos += step;
  }
  return i;
}

using MixFn = uint32_t (*)(const uint8_t*, uint32_t, bool, uint64_t&, uint64_t, float, float, float*, uint32_t,
                           bool&);

// Choosing the variant once per buffer keeps format tests out of the sample loop. Anything that is
// not 8-bit or mono is taken as 16-bit or stereo, which holds because CreateBuffer refuses other
// formats.
MixFn SelectMix(uint16_t bits, uint16_t channels) {
  if (bits == 8) return channels == 1 ? MixVoice<8, 1> : MixVoice<8, 2>;
  return channels == 1 ? MixVoice<16, 1> : MixVoice<16, 2>;
}

}  // namespace

// Hundredths of a decibel to an amplitude factor: -600 gives 10^-0.3, about 0.5. The lowest volume
// gives exactly zero, which is what MixVoice tests for silence.
float AudioGain(int32_t hundredthsDb) {
  if (hundredthsDb <= kAudioVolumeMin) return 0.0f;
  if (hundredthsDb >= 0) return 1.0f;
  return std::pow(10.0f, float(hundredthsDb) / 2000.0f);
}

// ---------------------------------------------------------------- events

int MixerEvents::Wait(uint32_t timeoutMs) {
  // waiting_ and deadlineMs_ describe a single waiter, so one events object serves one thread at a
  // time. A signal sent before the wait is kept in signalled_ and ends it at once.
  SoftwareMixer& m = *mixer_;
  std::unique_lock<std::mutex> lock(m.mutex_);
  auto ready = [&] { return signalled_ != 0; };
  bool woke;
  waiting_ = true;
  if (m.virtualClock_) {
    deadlineMs_ = m.virtualMs_ + timeoutMs;
    // WaitQuiescent may be holding the clock for this worker, which now counts as settled.
    m.quiescent_.notify_all();
    wake_.wait(lock, [&] { return ready() || m.virtualMs_ >= deadlineMs_; });
    // A signal that arrives together with the deadline wins over the time-out.
    woke = ready();
  } else {
    woke = wake_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
  }
  waiting_ = false;
  if (!woke) return kAudioWaitTimeout;
  // Like a wait on several auto-reset events: the lowest signalled one wins.
  int index = 0;
  while (!(signalled_ & (1u << index))) ++index;
  // Clears just the reported event. With events 1 and 2 signalled, this call returns 1 and the
  // next one returns 2.
  signalled_ &= ~(1u << index);
  return index;
}

// Signals do not add up: the same event raised twice before a wait is reported once.
void MixerEvents::Signal(int index) {
  std::lock_guard<std::mutex> lock(mixer_->mutex_);
  if (index < 0 || index >= kAudioEventCount) return;
  signalled_ |= 1u << index;
  wake_.notify_all();
}

// Takes a worker that will not wait again out of the settling test; otherwise WaitQuiescent would
// sit out its full limit.
void MixerEvents::Finish() {
  std::lock_guard<std::mutex> lock(mixer_->mutex_);
  finished_ = true;
  mixer_->quiescent_.notify_all();
}

// ---------------------------------------------------------------- buffers

MixerBuffer::MixerBuffer(SoftwareMixer* mixer, const AudioBufferDesc& desc)
    : mixer_(mixer), desc_(desc), frames_(desc.bytes / desc.format.blockAlign), data_(desc.bytes, 0) {
  // Silence of 8-bit PCM is 128, so a fresh buffer plays quiet in either width.
  if (desc.format.bitsPerSample == 8) std::fill(data_.begin(), data_.end(), uint8_t(128));
}

// Hands out a staging copy rather than the live data, so the caller can write without the mutex
// while mixing goes on. Nothing is heard until Unlock. Only one lock can be open at a time.
bool MixerBuffer::Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* bytes1, void** region2,
                       uint32_t* bytes2) {
  std::lock_guard<std::mutex> lock(mixer_->mutex_);
  const uint32_t size = desc_.bytes;
  if (locked_ || offset >= size || bytes == 0 || bytes > size || !region1 || !bytes1) return false;
  // A range that runs past the end continues at the start: with 1000 bytes, offset 900 and length
  // 300 give regions of 100 and 200.
  const uint32_t first = std::min(bytes, size - offset);
  const uint32_t second = bytes - first;
  if (second && (!region2 || !bytes2)) return false;
  if (staging_.size() != size) staging_.resize(size);
  // The present contents are copied in first, so bytes the caller leaves alone come back unchanged
  // at Unlock.
  std::memcpy(staging_.data() + offset, data_.data() + offset, first);
  if (second) std::memcpy(staging_.data(), data_.data(), second);
  *region1 = staging_.data() + offset;
  *bytes1 = first;
  if (region2) *region2 = second ? staging_.data() : nullptr;
  if (bytes2) *bytes2 = second;
  locked_ = true;
  lockOffset_ = offset;
  lockBytes1_ = first;
  lockBytes2_ = second;
  return true;
}

// Both regions are copied back under the mutex, so a mix sees the whole write or none of it.
void MixerBuffer::Unlock() {
  std::lock_guard<std::mutex> lock(mixer_->mutex_);
  if (!locked_) return;
  std::memcpy(data_.data() + lockOffset_, staging_.data() + lockOffset_, lockBytes1_);
  if (lockBytes2_) std::memcpy(data_.data(), staging_.data(), lockBytes2_);
  locked_ = false;
}

// The position is left as it is, so a stopped buffer resumes where it stood.
void MixerBuffer::Play(bool looping) {
  std::lock_guard<std::mutex> lock(mixer_->mutex_);
  playing_ = true;
  looping_ = looping;
}

// Split from Stop because Mix ends one-shot buffers while it already holds the mutex, which cannot
// be taken twice.
void MixerBuffer::StopLocked() {
  playing_ = false;
  // The stop notification is signalled on every stop, playing or not, so a worker
  // always learns of it even when the stop came before its first Play.
  if (events_) {
    for (const AudioNotify& n : notify_) {
      if (n.offset == kAudioNotifyStop) events_->signalled_ |= 1u << n.event;
    }
    events_->wake_.notify_all();
  }
}

void MixerBuffer::Stop() {
  std::lock_guard<std::mutex> lock(mixer_->mutex_);
  StopLocked();
}

void MixerBuffer::SetCurrentPosition(uint32_t offset) {
  std::lock_guard<std::mutex> lock(mixer_->mutex_);
  // Rounds down to a whole frame; an offset past the end goes to the start.
  const uint32_t frame = offset / desc_.format.blockAlign;
  position_ = uint64_t(frame < frames_ ? frame : 0) << 32;
}

uint32_t MixerBuffer::GetCurrentPosition() {
  std::lock_guard<std::mutex> lock(mixer_->mutex_);
  uint32_t frame = uint32_t(position_ >> 32);
  // A mix can leave the position at or past the end, since wrapping waits for the next frame
  // mixed. The reported offset is folded back into the buffer.
  if (frame >= frames_) frame = looping_ ? frame % frames_ : frames_ - 1;
  return frame * desc_.format.blockAlign;
}

bool MixerBuffer::IsPlaying() {
  std::lock_guard<std::mutex> lock(mixer_->mutex_);
  return playing_;
}

bool MixerBuffer::IsLooping() {
  std::lock_guard<std::mutex> lock(mixer_->mutex_);
  return looping_;
}

void MixerBuffer::UpdateGains() {
  // Worked out on each change and stored, so mixing needs no powers. A pan of 1000 leaves the
  // right side alone and scales the left by about 0.316.
  const float g = AudioGain(volume_);
  // Pan attenuates the channel opposite to its side.
  gainLeft_ = g * (pan_ > 0 ? AudioGain(-pan_) : 1.0f);
  gainRight_ = g * (pan_ < 0 ? AudioGain(pan_) : 1.0f);
}

void MixerBuffer::SetVolume(int32_t volume) {
  std::lock_guard<std::mutex> lock(mixer_->mutex_);
  volume_ = Clamp(volume, kAudioVolumeMin, kAudioVolumeMax);
  UpdateGains();
  if (mixer_->virtualClock_ && mixer_->volumeChanges_.size() < kVolumeChangesKept)
    mixer_->volumeChanges_.push_back({this, volume_});
}

int32_t MixerBuffer::GetVolume() {
  std::lock_guard<std::mutex> lock(mixer_->mutex_);
  return volume_;
}

void MixerBuffer::SetPan(int32_t pan) {
  std::lock_guard<std::mutex> lock(mixer_->mutex_);
  pan_ = Clamp(pan, kAudioPanLeft, kAudioPanRight);
  UpdateGains();
}

int32_t MixerBuffer::GetPan() {
  std::lock_guard<std::mutex> lock(mixer_->mutex_);
  return pan_;
}

// Everything is checked before anything is stored, so a refused call keeps the previous set. The
// event range matters later, when the number is used as a shift. A count of zero detaches the
// buffer from its events.
bool MixerBuffer::SetNotificationPositions(AudioEvents* events, const AudioNotify* positions, int count) {
  std::lock_guard<std::mutex> lock(mixer_->mutex_);
  if (count < 0 || (count > 0 && (!events || !positions))) return false;
  for (int i = 0; i < count; ++i) {
    const AudioNotify& n = positions[i];
    if ((n.offset != kAudioNotifyStop && n.offset >= desc_.bytes) || n.event < 0 || n.event >= kAudioEventCount)
      return false;
  }
  events_ = count ? static_cast<MixerEvents*>(events) : nullptr;
  notify_.assign(positions, positions + count);
  return true;
}

// ---------------------------------------------------------------- device

SoftwareMixer::SoftwareMixer(AudioOutput* output, bool virtualClock) : output_(output), virtualClock_(virtualClock) {}

// The output stops pulling before the buffers go.
SoftwareMixer::~SoftwareMixer() { SoftwareMixer::Close(); }

bool SoftwareMixer::Open(const AudioFormat& primary) {
  if (IsOpen()) return true;
  uint32_t rate = Clamp(primary.samplesPerSec, kMinRate, kMaxRate);
  if (output_ && !output_->Open(this, rate)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  rate_ = rate;
  open_ = true;
  // Counts the time before opening as already mixed; otherwise the first virtual step would
  // deliver all of it at once.
  mixedFrames_ = virtualMs_ * rate_ / 1000;
  return true;
}

void SoftwareMixer::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) return;
    open_ = false;
  }
  // Not under the mutex: closing the output waits for a mix in progress.
  if (output_) output_->Close();
}

bool SoftwareMixer::IsOpen() {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

uint32_t SoftwareMixer::OutputRate() {
  std::lock_guard<std::mutex> lock(mutex_);
  return rate_;
}

AudioBuffer* SoftwareMixer::CreateBuffer(const AudioBufferDesc& desc) {
  const AudioFormat& f = desc.format;
  // The block size must match the format, 4 bytes for 16-bit stereo. At least one whole frame is
  // required, so the wrap in MixVoice never divides by zero.
  if (f.formatTag != kAudioFormatPcm || (f.channels != 1 && f.channels != 2) ||
      (f.bitsPerSample != 8 && f.bitsPerSample != 16) || f.blockAlign != f.channels * f.bitsPerSample / 8 ||
      f.samplesPerSec < kMinRate || f.samplesPerSec > kMaxRate || desc.bytes < f.blockAlign ||
      desc.bytes > kMaxBufferBytes)
    return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return nullptr;
  // The mixer owns the buffer. Holding it by pointer keeps the returned address valid when the
  // vector grows.
  buffers_.push_back(std::make_unique<MixerBuffer>(this, desc));
  return buffers_.back().get();
}

void SoftwareMixer::ReleaseBuffer(AudioBuffer* buffer) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find_if(buffers_.begin(), buffers_.end(), [&](const auto& b) { return b.get() == buffer; });
  if (it != buffers_.end()) buffers_.erase(it);
}

AudioEvents* SoftwareMixer::CreateEvents() {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back(std::make_unique<MixerEvents>(this));
  return events_.back().get();
}

void SoftwareMixer::ReleaseEvents(AudioEvents* events) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find_if(events_.begin(), events_.end(), [&](const auto& e) { return e.get() == events; });
  if (it == events_.end()) return;
  // Buffers drop their links first, or the next mix would signal a destroyed object. The worker
  // must have left Wait by now.
  for (auto& b : buffers_) {
    if (b->events_ == it->get()) {
      b->events_ = nullptr;
      b->notify_.clear();
    }
  }
  events_.erase(it);
  // The released worker may have been the last one WaitQuiescent was waiting for.
  quiescent_.notify_all();
}

void SoftwareMixer::Mix(int16_t* out, uint32_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (accumulator_.size() < size_t(frames) * 2) accumulator_.resize(size_t(frames) * 2);
  float* acc = accumulator_.data();
  std::fill(acc, acc + size_t(frames) * 2, 0.0f);
  for (auto& bp : buffers_) {
    MixerBuffer& b = *bp;
    if (!b.playing_ || b.frames_ == 0) continue;
    const AudioFormat& f = b.desc_.format;
    // Source frames per output frame in 32.32: 22050 Hz played at 44100 Hz moves half a frame at a
    // time.
    const uint64_t step = (uint64_t(f.samplesPerSec) << 32) / rate_;
    // Kept because MixVoice moves position_ itself.
    const uint64_t before = b.position_;
    bool ended = false;
    const uint32_t used = SelectMix(f.bitsPerSample, f.channels)(b.data_.data(), b.frames_, b.looping_, b.position_,
                                                                 step, b.gainLeft_, b.gainRight_, acc, frames, ended);
    if (b.events_ && !b.notify_.empty()) {
      // Every notification offset the play position passed in this mix.
      const uint64_t startFrame = before >> 32;
      // Includes the starting fraction: from 0.5, three steps of 0.5 reach 2.0, so two frame
      // borders were crossed.
      const uint64_t advanced = ((before & 0xFFFFFFFFu) + step * used) >> 32;
      bool any = false;
      for (const AudioNotify& n : b.notify_) {
        if (n.offset == kAudioNotifyStop) continue;
        const uint64_t at = n.offset / f.blockAlign;
        // Distance forward from the start, across the loop point if need be: with 1000 frames,
        // start 990 and offset frame 5 it is 15, so an advance of 20 signals it. The strict
        // comparison leaves an offset exactly at the end position to the next mix.
        const uint64_t distance = (at + b.frames_ - startFrame % b.frames_) % b.frames_;
        if (distance < advanced) {
          b.events_->signalled_ |= 1u << n.event;
          any = true;
        }
      }
      if (any) b.events_->wake_.notify_all();
    }
    if (ended) {
      // Rewound so that the next Play starts from the top.
      b.position_ = 0;
      b.StopLocked();
    }
  }
  // Voices are summed in float and limited only here, so loud sums clip instead of wrapping round.
  for (uint32_t i = 0; i < frames * 2; ++i) out[i] = int16_t(Clamp(std::lrintf(acc[i]), -32768l, 32767l));
}

// ---------------------------------------------------------------- virtual clock

bool SoftwareMixer::QuiescentLocked() const {
  for (const auto& e : events_) {
    if (e->finished_) continue;
    // Settled means asleep with nothing to wake for. A worker that was signalled but has not run
    // yet still counts as busy.
    if (!e->waiting_ || e->signalled_ != 0 || virtualMs_ >= e->deadlineMs_) return false;
  }
  return true;
}

void SoftwareMixer::WaitQuiescent() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!quiescent_.wait_for(lock, kQuiescentLimit, [&] { return QuiescentLocked(); }))
    DebugOutput("audio: a music worker did not settle; mixing on");
}

std::vector<SoftwareMixer::VolumeChange> SoftwareMixer::VolumeChanges() {
  std::lock_guard<std::mutex> lock(mutex_);
  return volumeChanges_;
}

uint64_t SoftwareMixer::VirtualMilliseconds() {
  std::lock_guard<std::mutex> lock(mutex_);
  return virtualMs_;
}

void SoftwareMixer::AdvanceVirtual(uint32_t ms, std::vector<int16_t>* capture) {
  std::vector<int16_t> chunk;
  while (ms > 0) {
    const uint32_t stepMs = std::min(ms, kVirtualStepMs);
    ms -= stepMs;
    // Workers finish their refills before the clock moves, so these land at the same virtual time
    // in each run unless the wait hits its limit.
    if (lockstep_) WaitQuiescent();
    uint32_t frames = 0;
    {
      // Held only for the clock, since Mix takes the mutex itself.
      std::lock_guard<std::mutex> lock(mutex_);
      virtualMs_ += stepMs;
      if (open_) {
        // Taken from the total time so that rounding does not pile up: at 22050 Hz the first two
        // steps of 10 ms give 220 and 221 frames.
        const uint64_t due = virtualMs_ * rate_ / 1000;
        frames = uint32_t(due - mixedFrames_);
        mixedFrames_ = due;
      }
    }
    if (frames) {
      chunk.resize(size_t(frames) * 2);
      Mix(chunk.data(), frames);
      // Mixing happens even without a capture, because it is what moves positions and raises
      // notifications.
      if (capture) capture->insert(capture->end(), chunk.begin(), chunk.end());
    }
    // Wake the waits whose time-out the clock has now passed.
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& e : events_) {
      if (e->waiting_ && virtualMs_ >= e->deadlineMs_) e->wake_.notify_all();
    }
  }
  // Lets the workers react to the last step before the caller looks at the result.
  if (lockstep_) WaitQuiescent();
}

}  // namespace nimbrel
