// Play, stop and fade from the game thread while the mixer and the music workers
// run. Meant to be run under ThreadSanitizer as well as plainly.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "archive_fixture.h"
#include "platform/music_decoder.h"
#include "platform/sdl/sdl_audio.h"
#include "sound/audio_mixer.h"
#include "sound_test_support.h"

namespace nimbrel {
namespace {

using testing::MakeWav;
using testing::ScratchDir;

// One 60000-sample sine buffer feeds the three audio files. The encoder takes it as 30000 stereo
// frames, while the default WavShape makes the WAVs mono, of 20000 and 3000 samples. The writes go
// to the scratch folder, so both tests have a ScratchDir alive before they call this.
void WriteTracks() {
  std::vector<int16_t> pcm(2 * 30000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(8000 * std::sin(double(i) * 0.03));
  std::vector<uint8_t> ogg;
  ASSERT_TRUE(EncodeVorbis(pcm.data(), 30000, 2, 22050, 0.1f, ogg));
  ScratchDir::Write("DATA/BGM/000.OGG", std::string(ogg.begin(), ogg.end()));
  // The loop runs from frame 5000 to 15000, well inside the 30000 encoded frames.
  ScratchDir::Write("DATA/BGM/000.OGG.sli", "LoopStart=5000\nLoopLength=10000\n");
  ScratchDir::Write("DATA/BGM/001.WAV", MakeWav({}, std::vector<int16_t>(pcm.begin(), pcm.begin() + 20000)));
  ScratchDir::Write("DATA/SE/HIT.WAV", MakeWav({}, std::vector<int16_t>(pcm.begin(), pcm.begin() + 3000)));
}

// A few hundred random game-thread operations on two music handles and three effects.
void Churn(unsigned seed, int steps, std::chrono::microseconds pause) {
  // A fixed seed repeats the same operations every run; only their timing against the other
  // threads varies.
  std::minstd_rand rng(seed);
  MusicStream* handles[2] = {nullptr, nullptr};
  const char* tracks[2] = {"DATA/BGM/000.OGG", "DATA/BGM/001.WAV"};
  for (int i = 0; i < steps; ++i) {
    // A reference, so that starting, stopping and fading write straight back to the chosen slot.
    MusicStream*& h = handles[rng() % 2];
    switch (rng() % 7) {
      case 0:
      case 1:
        // An occupied slot is left alone, since overwriting it would lose the only pointer to a
        // playing stream.
        if (!h) h = PlayMusic(tracks[rng() % 2]);
        break;
      case 2:
        StopMusic(h);
        h = nullptr;
        break;
      case 3:
        FadeOutMusic(&h, int32_t(16 + rng() % 128));
        break;
      case 4:
        SetMusicVolume(handles[0], handles[1], float(rng() % 101) / 100.0f);
        break;
      case 5:
        PlaySoundEffect(int(rng() % 3), int(rng() % 2));
        break;
      case 6:
        StopSoundEffect(int(rng() % 3));
        SetSoundEffectVolume(float(rng() % 101) / 100.0f);
        break;
    }
    // About one step in four sleeps, so bursts of calls alternate with gaps in which the other
    // threads get ahead.
    if (rng() % 4 == 0) std::this_thread::sleep_for(pause);
  }
  for (MusicStream* h : handles) StopMusic(h);
}

class SoundStressTest : public testing::SoundTest {
 protected:
  void LoadEffects() {
    for (int slot = 0; slot < 3; ++slot) ASSERT_EQ(LoadSoundEffect(slot, "DATA/SE/HIT.WAV"), 1);
  }
  ScratchDir dir;
};

TEST_F(SoundStressTest, GameThreadChurnWhileTheVirtualMixerRuns) {
  WriteTracks();
  LoadEffects();
  // SetUp switched capture on, but no samples are read here. It is changed before the mixer thread
  // exists, so the two threads never race on it.
  audio.capture = false;
  std::atomic<bool> done{false};
  std::thread mixer([&] {
    while (!done.load()) audio.Advance(10);
  });
  Churn(7, 600, std::chrono::microseconds(200));
  done.store(true);
  // The mixer must have ended before the locals it captured by reference go away.
  mixer.join();
  StopAllMusic();  // the fades still running end at once
  EXPECT_EQ(LiveMusicStreams(), 0u);
}

TEST(SoundStressSdl, GameThreadChurnWithTheRealOutputThread) {
  // Declared first and so destroyed last, after the mixer and the output below.
  GlobalRecords keep;
  SdlAudioOutput output;
  SoftwareMixer audio(&output, false);
  platform.audio = &audio;
  if (InitSound(nullptr) != 1) {
    GTEST_SKIP() << "no SDL audio driver here";
  }
  ScratchDir dir;
  WriteTracks();
  for (int slot = 0; slot < 3; ++slot) ASSERT_EQ(LoadSoundEffect(slot, "DATA/SE/HIT.WAV"), 1);
  Churn(11, 300, std::chrono::microseconds(2000));
  ShutdownSound();  // waits for the fades still running
  EXPECT_EQ(LiveMusicStreams(), 0u);
}

}  // namespace
}  // namespace nimbrel
