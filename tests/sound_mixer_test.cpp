/*
 * Drives the software mixer through NullAudio on a virtual clock: Advance mixes a given number of
 * milliseconds, after which a test reads the captured samples or the times at which events woke a
 * thread. Buffers are filled between Lock and Unlock, then played. Worker threads wait on the
 * events, call Finish after their last wait and are joined before their results are read. The last
 * test runs the same buffer and event calls against an SDL output in real time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "sound/null_audio.h"
#include "platform/sdl/sdl_audio.h"
#include "sound/audio_mixer.h"

namespace nimbrel {
namespace {

// Bytes per second and block size follow from the rest: 2 channels of 16 bits make a 4-byte block,
// and 22050 blocks a second make 88200 bytes.
constexpr AudioFormat kPrimary = {kAudioFormatPcm, 2, 22050, 88200, 4, 16};
constexpr AudioFormat kStereo16 = {kAudioFormatPcm, 2, 22050, 88200, 4, 16};

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    audio.capture = true;
    ASSERT_TRUE(audio.Open(kPrimary));
  }
  NullAudio audio;
};

TEST_F(MixerTest, RefusesFormatsItCannotPlay) {
  // The rows vary a playable description; 16-bit stereo, for instance, needs a 4-byte block, so a
  // block of 2 is refused. The check after the loop shows that exactly one block is enough.
  struct Case {
    const char* what;
    AudioBufferDesc desc;
  } cases[] = {
      {"compressed", {0, 64, {2, 1, 22050, 44100, 2, 16}}},
      {"three channels", {0, 64, {1, 3, 22050, 132300, 6, 16}}},
      {"24-bit", {0, 64, {1, 1, 22050, 66150, 3, 24}}},
      {"block does not match", {0, 64, {1, 2, 22050, 88200, 2, 16}}},
      {"no rate", {0, 64, {1, 1, 0, 0, 2, 16}}},
      {"smaller than a block", {0, 3, kStereo16}},
  };
  for (const Case& c : cases) EXPECT_EQ(audio.CreateBuffer(c.desc), nullptr) << c.what;
  EXPECT_NE(audio.CreateBuffer({0, 4, kStereo16}), nullptr);
}

TEST_F(MixerTest, LockWrapsAroundTheEndAndKeepsWhatWasThere) {
  AudioBuffer* b = audio.CreateBuffer({0, 16, kStereo16});
  ASSERT_NE(b, nullptr);
  void* p1;
  void* p2;
  uint32_t n1, n2;
  ASSERT_TRUE(b->Lock(0, 16, &p1, &n1, &p2, &n2));
  for (int i = 0; i < 16; ++i) static_cast<uint8_t*>(p1)[i] = uint8_t(i);
  b->Unlock();
  // Eight bytes from offset 12 of a 16-byte buffer split into bytes 12 to 15 and then 0 to 3.
  ASSERT_TRUE(b->Lock(12, 8, &p1, &n1, &p2, &n2));
  EXPECT_EQ(n1, 4u);
  EXPECT_EQ(n2, 4u);
  EXPECT_EQ(static_cast<uint8_t*>(p1)[0], 12);  // the region holds the current bytes
  EXPECT_EQ(static_cast<uint8_t*>(p2)[3], 3);
  EXPECT_FALSE(b->Lock(0, 4, &p1, &n1, &p2, &n2));  // one lock at a time
  b->Unlock();
  // An offset equal to the buffer size is already outside, and a length above the size is refused
  // rather than wrapped twice.
  EXPECT_FALSE(b->Lock(16, 4, &p1, &n1, &p2, &n2));
  EXPECT_FALSE(b->Lock(0, 17, &p1, &n1, &p2, &n2));
}

TEST_F(MixerTest, VolumeAndPanAreHundredthsOfADecibel) {
  AudioBuffer* b = audio.CreateBuffer({0, 4 * 2205, kStereo16});
  void* p;
  uint32_t n;
  ASSERT_TRUE(b->Lock(0, 4 * 2205, &p, &n, nullptr, nullptr));
  auto* s = static_cast<int16_t*>(p);
  for (uint32_t i = 0; i < n / 2; ++i) s[i] = 20000;
  b->Unlock();
  // A level scales by 10^(level/2000), so -600 gives 20000 * 0.501 = 10024. Positive pan lowers
  // the left side, negative pan the right.
  struct Case {
    int32_t volume, pan;
    double left, right;
  } cases[] = {
      {0, 0, 20000, 20000},       {-600, 0, 10024, 10024},  {-10000, 0, 0, 0},
      {0, 600, 10024, 20000},     {0, -10000, 20000, 0},    {-20000, 0, 0, 0},  // clamped to silence
      {1000, 20000, 0, 20000},  // clamped to full volume, full right
  };
  b->Play(true);
  for (const Case& c : cases) {
    b->SetVolume(c.volume);
    b->SetPan(c.pan);
    // Emptied so that indexes 0 and 1 are the first left and right samples mixed with this case's
    // settings.
    audio.output.clear();
    audio.Advance(10);
    EXPECT_NEAR(audio.output[0], c.left, 1.0) << c.volume << " " << c.pan;
    EXPECT_NEAR(audio.output[1], c.right, 1.0) << c.volume << " " << c.pan;
  }
  // Two voices add up and clip instead of wrapping.
  AudioBuffer* b2 = audio.CreateBuffer({0, 4 * 2205, kStereo16});
  ASSERT_TRUE(b2->Lock(0, 4 * 2205, &p, &n, nullptr, nullptr));
  for (uint32_t i = 0; i < n / 2; ++i) static_cast<int16_t*>(p)[i] = 20000;
  b2->Unlock();
  // The last case left this voice panned fully right; without the reset the left side would hold
  // only the second voice's 20000 and never reach the clipped 40000.
  b->SetVolume(0);
  b->SetPan(0);
  b2->Play(true);
  audio.output.clear();
  audio.Advance(10);
  EXPECT_EQ(audio.output[0], 32767);
}

TEST_F(MixerTest, NotificationsWakeTheWaiterAtTheStartTheMiddleAndTheStop) {
  // One second a half, as the music streams use them.
  AudioBuffer* b = audio.CreateBuffer({BufferCtrlPositionNotify, 8 * 22050, kStereo16});
  AudioEvents* events = audio.CreateEvents();
  const AudioNotify positions[3] = {{0, 0}, {4 * 22050, 1}, {kAudioNotifyStop, 2}};
  ASSERT_TRUE(b->SetNotificationPositions(events, positions, 3));
  // The offset equals the buffer size, one past the last byte. The refused call leaves the three
  // earlier positions in force, as the events below show.
  const AudioNotify bad[1] = {{8 * 22050, 0}};
  EXPECT_FALSE(b->SetNotificationPositions(events, bad, 1));

  std::vector<std::pair<uint64_t, int>> seen;  // (virtual ms, event)
  std::thread worker([&] {
    for (;;) {
      const int r = events->Wait(100);
      if (r == kAudioWaitTimeout) continue;
      seen.emplace_back(audio.Milliseconds(), r);
      if (r == 2) break;
    }
    events->Finish();
  });
  b->Play(true);
  audio.Advance(2500);  // a notification comes with the mix that plays its frame
  // Signals event 2, the only way out of the worker's loop; without it the join would never
  // return.
  b->Stop();
  worker.join();
  // Frame 0 is reported once the first 10 ms are mixed, the middle at 1000 + 10, and the wrap to
  // the start at 2000 + 10. The stop needs no mix and carries the current time, 2500.
  const std::vector<std::pair<uint64_t, int>> expected = {{10, 0}, {1010, 1}, {2010, 0}, {2500, 2}};
  EXPECT_EQ(seen, expected);
  audio.ReleaseBuffer(b);
  audio.ReleaseEvents(events);
}

TEST_F(MixerTest, WaitsTimeOutOnTheVirtualClockOnly) {
  AudioEvents* events = audio.CreateEvents();
  std::vector<uint64_t> ticks;
  std::thread worker([&] {
    while (ticks.size() < 3) {
      if (events->Wait(100) == kAudioWaitTimeout) ticks.push_back(audio.Milliseconds());
    }
    events->Finish();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // real time passes no ticks
  audio.Advance(300);
  worker.join();
  EXPECT_EQ(ticks, (std::vector<uint64_t>{100, 200, 300}));
  // Several signals at once: the lowest first, each one once.
  events->Signal(2);
  events->Signal(1);
  events->Signal(1);
  EXPECT_EQ(events->Wait(0), 1);
  EXPECT_EQ(events->Wait(0), 2);
  audio.ReleaseEvents(events);
}

TEST(SdlAudioTest, PlaysThroughTheOutputThread) {
  SdlAudioOutput output;
  SoftwareMixer audio(&output, false);
  if (!audio.Open(kPrimary)) GTEST_SKIP() << "no SDL audio driver here";
  AudioBuffer* b = audio.CreateBuffer({BufferCtrlPositionNotify, 4 * 2205, kStereo16});
  AudioEvents* events = audio.CreateEvents();
  const AudioNotify positions[2] = {{0, 0}, {kAudioNotifyStop, 1}};
  ASSERT_TRUE(b->SetNotificationPositions(events, positions, 2));
  b->Play(false);
  // The output thread plays the 100 ms buffer to its end, which stops it.
  EXPECT_EQ(events->Wait(2000), 0);
  EXPECT_EQ(events->Wait(2000), 1);
  EXPECT_FALSE(b->IsPlaying());
  audio.ReleaseBuffer(b);
  audio.ReleaseEvents(events);
  audio.Close();
}

}  // namespace
}  // namespace nimbrel
