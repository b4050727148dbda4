#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "archive/pac_archive.h"
#include "archive_fixture.h"
#include "fs/file_system.h"
#include "platform/null/null_window.h"
#include "sound_test_support.h"

namespace nimbrel {
namespace {

using testing::MakeWav;
using testing::ScratchDir;
using testing::WavShape;

// A WAV shape with one change from the plain 16-bit mono 22050 Hz file.
template <typename Change>
WavShape With(Change change) {
  WavShape w;
  change(w);
  return w;
}

std::vector<int16_t> Ramp(int n, int step = 10) {
  std::vector<int16_t> out;
  for (int i = 0; i < n; ++i) out.push_back(int16_t(i * step));
  return out;
}

class SoundEffectTest : public testing::SoundTest {
 protected:
  // Writes DATA/SE/<name>.WAV loose on disk and loads it into `slot`.
  int LoadLoose(int slot, const std::string& name, const std::string& bytes) {
    ScratchDir::Write("DATA/SE/" + name + ".WAV", bytes);
    return LoadSoundEffect(slot, ("DATA/SE/" + name + ".WAV").c_str());
  }
  ScratchDir dir;
};

TEST_F(SoundEffectTest, ListsLoadThroughTheArchiveIntoConsecutiveSlots) {
  const std::string wav = MakeWav({}, Ramp(100));
  std::vector<PacEntryData> entries;
  for (const char* name : {"SELECT", "DECIDE", "CANCEL", "FOOT1", "ENERGY"})
    entries.push_back({std::string("\\") + name + ".WAV", std::vector<uint8_t>(wav.begin(), wav.end())});
  ASSERT_TRUE(WritePacArchive("DATA/SE.pac", entries));

  EXPECT_EQ(LoadSoundEffectList(MenuSoundEffectNames, 0), 3);
  EXPECT_EQ(LoadSoundEffectList(GameSoundEffectNames, 3), 2);  // only FOOT1 and ENERGY exist
  for (int id = 0; id < kSoundEffectSlots; ++id) {
    const bool expected = id <= SeFoot1 || id == SeEnergy;
    EXPECT_EQ(sound.slots[id] != nullptr, expected) << "slot " << id;
  }
  // The archive is closed again: nothing stays published, nothing was written.
  EXPECT_EQ(OverlayFileCount(), 0u);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"DATA/SE.pac"});
}

TEST_F(SoundEffectTest, MalformedWavsAreRefusedAndLeaveTheSlotEmpty) {
  const std::vector<int16_t> pcm = Ramp(64);
  const std::string good = MakeWav({}, pcm);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"compressed format tag", MakeWav(With([](WavShape& w) { w.formatTag = 2; }), pcm)},
      {"short fmt chunk", MakeWav(With([](WavShape& w) { w.fmtSize = 14; }), pcm)},
      {"no data chunk", MakeWav(With([](WavShape& w) { w.withData = false; }), pcm)},
      {"data runs past the end", MakeWav(With([](WavShape& w) { w.claimedDataSize = 1000; }), pcm)},
      {"empty data", MakeWav({}, {})},
      {"not RIFF", std::string("RIFX") + good.substr(4)},
      {"not WAVE", good.substr(0, 8) + std::string("AVI ") + good.substr(12)},
      {"truncated header", good.substr(0, 10)},
      {"three channels", MakeWav(With([](WavShape& w) { w.channels = 3; }), pcm)},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(LoadLoose(4, "GOOD", good), 1);
    EXPECT_EQ(LoadLoose(4, "BAD", c.bytes), 0) << c.what;
    EXPECT_EQ(sound.slots[4], nullptr) << c.what;
  }
  EXPECT_EQ(LoadSoundEffect(4, "DATA/SE/MISSING.WAV"), 0);
  EXPECT_EQ(LoadSoundEffect(32, "DATA/SE/GOOD.WAV"), 0);
  EXPECT_EQ(LoadSoundEffect(-1, "DATA/SE/GOOD.WAV"), 0);
  // An odd-sized chunk is padded; the chunk after it is still found.
  EXPECT_EQ(LoadLoose(5, "PADDED", MakeWav(With([](WavShape& w) { w.fmtSize = 17; }), pcm)), 1);
}

TEST_F(SoundEffectTest, PlayingAPlayingSlotRestartsItFromTheBeginning) {
  ASSERT_EQ(LoadLoose(0, "RAMP", MakeWav({}, Ramp(2205))), 1);  // 100 ms
  PlaySoundEffect(0, 0);
  audio.Advance(50);
  EXPECT_TRUE(sound.slots[0]->IsPlaying());
  EXPECT_EQ(sound.slots[0]->GetCurrentPosition(), 1102u * 2);
  PlaySoundEffect(0, 0);  // one voice per effect: back to the start
  const size_t restart = audio.output.size() / 2;
  audio.Advance(200);
  EXPECT_EQ(Channel(restart, 5, 0), (std::vector<int16_t>{0, 10, 20, 30, 40}));
  // The effect then plays to its end once and stops; nothing of the first start overlaps.
  EXPECT_EQ(Channel(restart + 2204, 1, 0)[0], 22040);
  EXPECT_EQ(Channel(restart + 2205, 1, 0)[0], 0);
  EXPECT_FALSE(sound.slots[0]->IsPlaying());
}

TEST_F(SoundEffectTest, LoopingEffectsRepeatUntilStoppedEvenWithEffectsOff) {
  ASSERT_EQ(LoadLoose(1, "LOOP", MakeWav({}, Ramp(441))), 1);  // 20 ms
  PlaySoundEffect(1, 1);
  audio.Advance(100);
  EXPECT_EQ(Channel(441, 3, 0), (std::vector<int16_t>{0, 10, 20}));
  EXPECT_TRUE(sound.slots[1]->IsPlaying());

  SetSoundEffectsEnabled(0);
  PlaySoundEffect(1, 0);  // ignored: the loop goes on and is not restarted
  EXPECT_TRUE(sound.slots[1]->IsLooping());
  StopSoundEffect(1);  // stopping still works
  EXPECT_FALSE(sound.slots[1]->IsPlaying());
  PlaySoundEffect(1, 1);
  EXPECT_FALSE(sound.slots[1]->IsPlaying());
  SetSoundEffectsEnabled(1);
  PlaySoundEffect(1, 1);
  EXPECT_TRUE(sound.slots[1]->IsPlaying());
}

TEST_F(SoundEffectTest, PanFollowsTheScreenX) {
  ASSERT_EQ(LoadLoose(2, "PAN", MakeWav({}, std::vector<int16_t>(2205, 10000))), 1);
  Matrix identity;
  MatrixIdentity(&identity);
  SetScreenProjection(&identity, &identity);  // world x -1..1 spans the screen
  struct Case {
    float worldX;  // screen x = 320 + 320 * worldX
    int32_t pan;
  } cases[] = {
      {0.0f, 0},       // centre
      {-1.0f, -2500},  // left edge: a quarter of the way
      {1.0f, 2500},    // right edge
      {-0.5f, -1250},
      {10.0f, 10000},  // far off screen: full right at most
      {-10.0f, -10000},
  };
  for (const Case& c : cases) {
    const Vec3 pos = {c.worldX, 0.0f, 0.5f};
    PlaySoundEffectAt(2, &pos, 0);
    EXPECT_EQ(sound.slots[2]->GetPan(), c.pan) << c.worldX;
  }
  // The pan is truncated toward zero; a pan beyond the sides stays at the side.
  for (auto [pan, expected] : {std::pair{0.33333f, 3333}, {-0.33333f, -3333}, {3.0f, 10000}, {NAN, 0}}) {
    PlaySoundEffectPan(2, pan, 0);
    EXPECT_EQ(sound.slots[2]->GetPan(), expected) << pan;
  }
  // What is heard: panned left, the right channel drops by 25 dB.
  PlaySoundEffectPan(2, -0.25f, 0);
  const size_t at = audio.output.size() / 2;
  audio.Advance(10);
  EXPECT_EQ(Channel(at, 1, 0)[0], 10000);
  EXPECT_NEAR(Channel(at, 1, 1)[0], 10000 * std::pow(10.0, -2500 / 2000.0), 1.0);
}

TEST_F(SoundEffectTest, VolumeScaleMapsToHundredthsOfADecibel) {
  ASSERT_EQ(LoadLoose(3, "VOL", MakeWav({}, Ramp(100))), 1);
  struct Case {
    float scale;
    int32_t volume;
  } cases[] = {{0.0f, -10000}, {1.0f, 0}, {0.5f, -1000}, {0.25f, -2000}, {0.001f, -10000}};
  for (const Case& c : cases) {
    SetSoundEffectVolume(c.scale);
    EXPECT_EQ(sound.slots[3]->GetVolume(), c.volume) << c.scale;
  }
  // A slot loaded later takes the stored scale.
  SetSoundEffectVolume(0.5f);
  ASSERT_EQ(LoadLoose(6, "VOL", MakeWav({}, Ramp(100))), 1);
  EXPECT_EQ(sound.slots[6]->GetVolume(), -1000);
}

TEST_F(SoundEffectTest, EffectsInTheirOwnFormatAreResampledToTheOutput) {
  // 8-bit mono at 11025 Hz: each sample lasts two output frames, halfway between
  // neighbours on the second; 128 is silence.
  const WavShape shape = With([](WavShape& w) {
    w.bits = 8;
    w.rate = 11025;
  });
  ASSERT_EQ(LoadLoose(7, "EIGHT", MakeWav(shape, {128, 192, 64, 128})), 1);
  PlaySoundEffect(7, 0);
  audio.Advance(10);
  EXPECT_EQ(Channel(0, 8, 0), (std::vector<int16_t>{0, 8192, 16384, 0, -16384, -8192, 0, 0}));
}

TEST(SoundNoDevice, OneMessageBoxThenSilence) {
  GlobalRecords keep;
  NullAudio audio;
  audio.failOpen = true;
  NullWindow window;
  platform.audio = &audio;
  EXPECT_EQ(InitSound(&window), 0);
  EXPECT_EQ(InitSound(&window), 0);
  EXPECT_EQ(window.messages, std::vector<std::string>{"Direct Sound initialize error!!"});
  EXPECT_EQ(LoadSoundEffect(0, "DATA/SE/SELECT.WAV"), 0);
  PlaySoundEffect(0, 1);
  StopSoundEffect(0);
  SetSoundEffectVolume(0.5f);
  EXPECT_EQ(PlayMusic("DATA/BGM/005.OGG"), nullptr);
  ShutdownSound();
}

}  // namespace
}  // namespace nimbrel
