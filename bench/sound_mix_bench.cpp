// The audio thread's work: mixing 10 ms of output with every effect slot and two
// music streams playing; and a music worker's: decoding one second of a track.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fs/file_system.h"
#include "platform/music_decoder.h"
#include "sound/null_audio.h"
#include "platform/platform.h"
#include "sound/music.h"
#include "sound/sound_effects.h"

namespace nimbrel {
namespace {

// A stereo track of `seconds`, published in the file system's overlay (nothing on disk).
std::string PublishTrack(const std::string& path, uint32_t rate, int seconds) {
  const size_t frames = size_t(rate) * seconds;
  std::vector<int16_t> pcm(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    pcm[2 * i] = int16_t(9000 * std::sin(double(i) * (0.02 + 0.00001 * double(i % 9000))));
    pcm[2 * i + 1] = int16_t(7000 * std::sin(double(i) * 0.05));
  }
  auto ogg = std::make_shared<std::vector<uint8_t>>();
  EncodeVorbis(pcm.data(), frames, 2, rate, 0.4f, *ogg);
  RemoveOverlayFile(path);
  AddOverlayFile(path, ogg);
  return path;
}

// 32 looping effects in the formats effects come in, each with its own volume and pan.
void StartEffects(AudioDevice& audio, std::vector<AudioBuffer*>& out) {
  const AudioFormat formats[4] = {
      {kAudioFormatPcm, 1, 22050, 44100, 2, 16},
      {kAudioFormatPcm, 2, 44100, 176400, 4, 16},
      {kAudioFormatPcm, 1, 11025, 11025, 1, 8},
      {kAudioFormatPcm, 2, 22050, 44100, 2, 8},
  };
  for (int i = 0; i < kSoundEffectSlots; ++i) {
    const AudioFormat& f = formats[i % 4];
    const uint32_t bytes = f.avgBytesPerSec / 2;
    AudioBuffer* b = audio.CreateBuffer({BufferCtrlPan | BufferCtrlVolume, bytes, f});
    void* p;
    uint32_t n;
    b->Lock(0, bytes, &p, &n, nullptr, nullptr);
    for (uint32_t k = 0; k < n; ++k) static_cast<uint8_t*>(p)[k] = uint8_t(k * 37 + i);
    b->Unlock();
    b->SetVolume(-100 * i);
    b->SetPan(i * 300 - 5000);
    b->Play(true);
    out.push_back(b);
  }
}

// Output at 22050 Hz (the null output) and 44100 Hz (what the SDL output asks for).
void BM_Mix10msAllEffectsAndTwoStreams(benchmark::State& state) {
  NullAudio audio;
  const uint32_t rate = uint32_t(state.range(0));
  audio.Open({kAudioFormatPcm, 2, rate, rate * 4, 4, 16});
  platform.audio = &audio;
  InitSound(nullptr);
  const std::string a = PublishTrack("BENCH/A.OGG", 44100, 4);
  const std::string b = PublishTrack("BENCH/B.OGG", 22050, 4);
  MusicStream* first = PlayMusic(a.c_str());
  MusicStream* second = PlayMusic(b.c_str());
  audio.Advance(10);  // lets both workers put in their first second
  std::vector<AudioBuffer*> effects;
  StartEffects(audio, effects);
  const uint32_t frames = audio.OutputRate() / 100;
  std::vector<int16_t> out(size_t(frames) * 2);
  for (auto _ : state) {
    // The workers refill on the notifications this raises, as on the audio thread.
    audio.Mix(out.data(), frames);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(std::to_string(frames) + " frames at " + std::to_string(audio.OutputRate()) + " Hz");
  StopMusic(first);
  StopMusic(second);
  for (AudioBuffer* e : effects) audio.ReleaseBuffer(e);
  ShutdownSound();
  platform.audio = nullptr;
  RemoveOverlayFile(a);
  RemoveOverlayFile(b);
}
BENCHMARK(BM_Mix10msAllEffectsAndTwoStreams)->Arg(22050)->Arg(44100)->Unit(benchmark::kMicrosecond);

void BM_DecodeOneSecondOfMusic(benchmark::State& state) {
  const uint32_t rate = uint32_t(state.range(0));
  const std::string path = PublishTrack("BENCH/DECODE.OGG", rate, 10);
  auto decoder = OpenVorbisDecoder(OpenInputFile(path));
  std::vector<char> second(size_t(rate) * 4);
  for (auto _ : state) {
    size_t pos = 0;
    while (pos < second.size()) {
      const long got = decoder->Read(second.data() + pos, int(second.size() - pos));
      if (got <= 0) {
        decoder->PcmSeek(0);
        continue;
      }
      pos += size_t(got);
    }
    benchmark::DoNotOptimize(second.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(second.size()));
  decoder.reset();
  RemoveOverlayFile(path);
}
BENCHMARK(BM_DecodeOneSecondOfMusic)->Arg(22050)->Arg(44100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nimbrel
