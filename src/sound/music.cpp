#include "sound/music.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>

#include "fs/file_system.h"
#include "platform/audio.h"
#include "platform/music_decoder.h"
#include "platform/platform.h"
#include "sound/sound_effects.h"
#include "sound/wav.h"

namespace nimbrel {

MusicState music = {{1.0f}, {1}, {}, {}, {}};

namespace {

constexpr uint32_t kWavMusicRate = 22050;
constexpr uint32_t kMaxMusicRate = 200000;
constexpr uint32_t kWorkerTimeoutMs = 100;
constexpr size_t kLoopFileBytes = 128;

bool IsLiveLocked(const MusicStream* s) {
  return std::find(music.live.begin(), music.live.end(), s) != music.live.end();
}

bool EndsWith(const char* path, const char* ext) {
  const size_t n = std::strlen(path);
  if (n < 4) return false;
  for (size_t i = 0; i < 4; ++i) {
    char c = path[n - 4 + i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != ext[i]) return false;
  }
  return true;
}

// The level through the volume scale, then a curve in integer steps:
// x = (v - 255)^2 * 100 / 65025 and the volume -(x^2) hundredths of a decibel.
void ApplyLevel(MusicStream* s, int32_t level) {
  float scaled = float(level) * music.volume.load();
  scaled = std::clamp(scaled, -1.0e6f, 1.0e6f);
  const int32_t v = int32_t(scaled);
  s->level.store(v);
  const int64_t x = int64_t(v - 255) * (v - 255) * 100 / 65025;
  s->buffer->SetVolume(int32_t(std::max<int64_t>(-(x * x), kAudioVolumeMin)));
}

bool CreateStreamBuffer(MusicStream* s, uint32_t rate) {
  if (rate == 0 || rate > kMaxMusicRate) return false;
  const AudioBufferDesc desc = {
      BufferCtrlPositionNotify | BufferCtrlVolume | BufferCtrlPan | BufferCtrlFrequency | BufferLocSoftware,
      8 * rate,
      {kAudioFormatPcm, 2, rate, 4 * rate, 4, 16}};
  s->buffer = s->device->CreateBuffer(desc);
  if (!s->buffer) return false;
  s->rate = rate;
  s->events = s->device->CreateEvents();
  const AudioNotify positions[3] = {{0, 0}, {4 * rate, 1}, {kAudioNotifyStop, 2}};
  return s->buffer->SetNotificationPositions(s->events, positions, 3);
}

void CloseSource(MusicStream* s) {
  s->decoder.reset();  // closes the Ogg track's file too
  s->file.reset();
  s->fileOpen.store(false);
}

// Frees a stream that no thread runs for any more (or whose own worker frees it).
void DiscardStream(MusicStream* s) {
  if (s->buffer) s->device->ReleaseBuffer(s->buffer);
  if (s->events) s->device->ReleaseEvents(s->events);
  s->buffer = nullptr;
  s->events = nullptr;
  CloseSource(s);
  delete s;
}

void FreeStreamLocked(MusicStream* s) {
  music.live.erase(std::remove(music.live.begin(), music.live.end(), s), music.live.end());
  DiscardStream(s);
  music.freed.notify_all();
}

void FillOgg(MusicStream* s, uint8_t* dst, uint32_t bytes) {
  MusicDecoder& d = *s->decoder;
  uint32_t pos = 0;
  int restarts = 0;
  while (pos < bytes) {
    const long got = d.Read(reinterpret_cast<char*>(dst + pos), int(bytes - pos));
    if (got <= 0) {
      // The end of the stream, or a decoding error: the track starts over. A track
      // that gives nothing even from its start leaves the rest of the region as it was.
      if (++restarts > 2 || !d.PcmSeek(0)) return;
      continue;
    }
    restarts = 0;
    if (s->loopEnd != s->loopStart) {
      const int64_t tell = d.PcmTell();
      if (tell >= int64_t(s->loopEnd)) {
        // Keep the part of this read that lies before the loop end, so the loop
        // joins sample-exactly, then go on from the loop start.
        const int64_t first = tell - got / 4;
        const int64_t keep = std::clamp<int64_t>(int64_t(s->loopEnd) - first, 0, got / 4);
        pos += uint32_t(keep * 4);
        if (!d.PcmSeek(s->loopStart)) {
          // A loop starting past the track's end: the track plays whole instead.
          ReportRefusedFile(s->loopFile, "its loop starts past the end of the track; the track repeats whole");
          s->loopStart = s->loopEnd = 0;
          if (!d.PcmSeek(0)) return;
        }
        continue;
      }
    }
    pos += uint32_t(got);
  }
}

void FillWav(MusicStream* s, uint8_t* dst, uint32_t bytes) {
  InputFile& f = *s->file;
  uint32_t pos = 0;
  bool rewound = false;
  while (pos < bytes) {
    const int64_t at = f.Tell();
    const uint32_t left = at < int64_t(s->dataEnd) ? uint32_t(int64_t(s->dataEnd) - at) : 0;
    const size_t got = left ? f.Read(dst + pos, std::min(bytes - pos, left)) : 0;
    if (got == 0) {
      // The end of the samples (the chunks after them are not sound): from the top.
      if (rewound || !f.Seek(s->dataStart, SEEK_SET)) return;
      rewound = true;
      continue;
    }
    rewound = false;
    pos += uint32_t(got);
  }
}

void FillHalf(MusicStream* s, int half) {
  const uint32_t size = 4 * s->rate;
  void* p[2] = {nullptr, nullptr};
  uint32_t n[2] = {0, 0};
  if (!s->buffer->Lock(uint32_t(half) * size, size, &p[0], &n[0], &p[1], &n[1])) return;
  for (int i = 0; i < 2; ++i) {
    if (!n[i]) continue;
    if (s->kind == MusicOgg) FillOgg(s, static_cast<uint8_t*>(p[i]), n[i]);
    else FillWav(s, static_cast<uint8_t*>(p[i]), n[i]);
  }
  s->buffer->Unlock();
}

void MusicWorker(MusicStream* s) {
  // The first second is decoded here rather than on the game thread; playback
  // starts once it is in.
  FillHalf(s, 0);
  s->buffer->Play(true);
  for (;;) {
    const int woke = s->events->Wait(kWorkerTimeoutMs);
    if (woke == 0) {
      FillHalf(s, 1);
    } else if (woke == 1) {
      FillHalf(s, 0);
    } else if (woke == kAudioWaitTimeout) {
      if (s->fadeMode.load() != FadeOut) continue;
      const int32_t level = s->level.load() - s->fadeStep.load();
      if (level >= 0) {
        ApplyLevel(s, level);
        continue;
      }
      s->buffer->Stop();
      std::lock_guard<std::mutex> lock(music.freeLock);
      FreeStreamLocked(s);
      return;
    } else {
      // Stopped. A fading stream belongs to this thread, which frees it; any other
      // is freed by StopMusic once this thread has ended.
      if (s->fadeMode.load() == FadeOut) {
        std::lock_guard<std::mutex> lock(music.freeLock);
        FreeStreamLocked(s);
        return;
      }
      CloseSource(s);
      s->events->Finish();
      return;
    }
  }
}

bool OpenOgg(MusicStream* s, std::unique_ptr<InputFile> file, const std::string& path) {
  s->decoder = OpenVorbisDecoder(std::move(file));
  if (!s->decoder || !s->decoder->Seekable()) return false;
  if (!CreateStreamBuffer(s, s->decoder->Rate())) return false;
  s->kind = MusicOgg;
  s->loopStart = 0;
  s->loopEnd = 0;
  s->loopFile = path + ".sli";
  if (auto loop = OpenInputFile(s->loopFile)) {
    char text[kLoopFileBytes];
    const size_t n = loop->Read(text, sizeof text);
    ParseLoopFile(text, n, &s->loopStart, &s->loopEnd);
  }
  // A loop of a few samples would have the decoder seek for every few samples
  // it gives and the stream fall behind; a loop under a tenth of a second is no
  // musical loop, and the track repeats whole instead.
  const uint32_t shortest = s->decoder->Rate() / 10;
  if (s->loopEnd != s->loopStart && s->loopEnd - s->loopStart < shortest) {
    ReportRefusedFile(s->loopFile, "its loop of " + std::to_string(s->loopEnd - s->loopStart) +
                                       " samples is shorter than a tenth of a second; the track repeats whole");
    s->loopStart = s->loopEnd = 0;
  }
  return true;
}

bool OpenWav(MusicStream* s, std::unique_ptr<InputFile> file) {
  uint32_t start = 0, size = 0;
  if (!FindWavData(*file, &start, &size) || !file->Seek(start, SEEK_SET)) return false;
  s->file = std::move(file);
  s->kind = MusicWav;
  s->dataStart = start;
  s->dataEnd = start + size;
  // The track's own format chunk is not consulted: WAV music is 22050 Hz 16-bit stereo.
  return CreateStreamBuffer(s, kWavMusicRate);
}

}  // namespace

MusicStream* PlayMusic(const char* path) {
  if (!path || !music.enabled.load() || !sound.device) return nullptr;
  auto file = OpenInputFile(path);
  if (!file) return nullptr;
  auto* s = new MusicStream();
  s->device = sound.device;
  bool opened = false;
  if (EndsWith(path, ".wav")) opened = OpenWav(s, std::move(file));
  else if (EndsWith(path, ".ogg")) opened = OpenOgg(s, std::move(file), path);
  if (!opened) {
    DiscardStream(s);
    return nullptr;
  }
  s->fileOpen.store(true);
  s->buffer->SetCurrentPosition(0);
  ApplyLevel(s, 255);
  {
    std::lock_guard<std::mutex> lock(music.freeLock);
    music.live.push_back(s);
  }
  try {
    s->thread = std::thread(MusicWorker, s);
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> lock(music.freeLock);
    FreeStreamLocked(s);
    return nullptr;
  }
  s->threadId = s->thread.get_id();
  s->fadeMode.store(FadeNone);
  s->fadeStep.store(0);
  ApplyLevel(s, 255);
  return s;
}

int StopMusic(MusicStream* s) {
  if (!s) return 0;
  {
    std::lock_guard<std::mutex> lock(music.freeLock);
    // A fading stream belongs to its worker; a freed one is gone.
    if (!IsLiveLocked(s) || s->fadeMode.load() == FadeOut) return 0;
  }
  const bool running = s->fileOpen.load();
  s->buffer->Stop();  // signals the worker, which ends promptly
  if (s->thread.joinable()) s->thread.join();
  std::lock_guard<std::mutex> lock(music.freeLock);
  FreeStreamLocked(s);
  return running ? 1 : 0;
}

void FadeOutMusic(MusicStream** handle, int32_t step) {
  if (!handle || !*handle) return;
  MusicStream* s = *handle;
  *handle = nullptr;
  {
    std::lock_guard<std::mutex> lock(music.freeLock);
    if (!IsLiveLocked(s) || s->fadeMode.load() == FadeOut) return;
  }
  // Detached before the hand-over: from then on the worker may free the stream.
  if (s->thread.joinable()) s->thread.detach();
  s->fadeStep.store(step);
  s->fadeMode.store(FadeOut);
}

void SetMusicLevel(MusicStream* s, int32_t level) {
  if (!s) return;
  std::lock_guard<std::mutex> lock(music.freeLock);
  if (IsLiveLocked(s)) ApplyLevel(s, level);
}

void SetMusicVolume(MusicStream* first, MusicStream* second, float scale) {
  music.volume.store(scale);
  SetMusicLevel(first, 255);
  SetMusicLevel(second, 255);
}

void SetMusicEnabled(uint8_t flag) { music.enabled.store(flag); }

void StopAllMusic() {
  for (;;) {
    MusicStream* held = nullptr;
    {
      std::unique_lock<std::mutex> lock(music.freeLock);
      if (music.live.empty()) return;
      for (MusicStream* s : music.live) {
        if (s->fadeMode.load() != FadeOut) {
          held = s;
          break;
        }
      }
      if (!held) {
        // Only fades are left: a stop makes each worker free its stream now.
        for (MusicStream* s : music.live) s->buffer->Stop();
        if (!music.freed.wait_for(lock, std::chrono::seconds(5), [] { return music.live.empty(); }))
          DebugOutput("music: a fading stream did not end");
        return;
      }
    }
    StopMusic(held);
  }
}

size_t LiveMusicStreams() {
  std::lock_guard<std::mutex> lock(music.freeLock);
  return music.live.size();
}

void ParseLoopFile(const char* text, size_t size, uint32_t* loopStart, uint32_t* loopEnd) {
  // The text ends at its 128th byte or a NUL, whichever comes first.
  size_t n = 0;
  while (text && n < size && n < kLoopFileBytes && text[n] != '\0') ++n;
  auto digit = [&](size_t i) { return text[i] >= '0' && text[i] <= '9'; };
  auto alnum = [&](size_t i) {
    const char c = text[i];
    return digit(i) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  size_t at = 0;
  // A key and "=" before a number are skipped, and so is a minus sign; the number's
  // word runs over letters and digits, and its value stops at the first non-digit.
  auto number = [&]() -> uint32_t {
    while (at < n && !alnum(at)) ++at;
    while (at < n && !digit(at)) ++at;
    uint64_t value = 0;
    bool inDigits = true;
    for (; at < n && alnum(at); ++at) {
      if (inDigits && digit(at)) value = std::min<uint64_t>(value * 10 + uint64_t(text[at] - '0'), INT32_MAX);
      else inDigits = false;
    }
    return uint32_t(value);
  };
  const uint32_t start = number();
  const uint32_t length = number();
  *loopStart = start;
  *loopEnd = start + length;
}

}  // namespace nimbrel
