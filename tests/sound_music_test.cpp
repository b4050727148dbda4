#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "fs/file_system.h"
#include "platform/music_decoder.h"
#include "sound_test_support.h"

namespace nimbrel {
namespace {

using testing::MakeWav;
using testing::ScratchDir;
using testing::WavShape;

constexpr uint32_t kRate = 22050;

// A stereo track whose every stretch sounds different: a slow chirp on the left,
// a stepped tone on the right.
std::string MakeOgg(size_t frames) {
  std::vector<int16_t> pcm(frames * 2);
  double phaseL = 0, phaseR = 0;
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    phaseL += 2 * M_PI * (200 + 40 * t) / kRate;
    phaseR += 2 * M_PI * (300 + 50 * double((i / 5000) % 7)) / kRate;
    pcm[2 * i] = int16_t(9000 * std::sin(phaseL));
    pcm[2 * i + 1] = int16_t(7000 * std::sin(phaseR));
  }
  std::vector<uint8_t> ogg;
  EXPECT_TRUE(EncodeVorbis(pcm.data(), frames, 2, kRate, 0.3f, ogg));
  return std::string(ogg.begin(), ogg.end());
}

// The whole track decoded straight through, stereo frames interleaved.
std::vector<int16_t> DecodeAll(const std::string& path) {
  auto decoder = OpenVorbisDecoder(OpenInputFile(path));
  std::vector<int16_t> out;
  if (!decoder) return out;
  std::vector<char> buf(4096);
  long got;
  while ((got = decoder->Read(buf.data(), int(buf.size()))) > 0) {
    const size_t at = out.size();
    out.resize(at + size_t(got) / 2);
    std::memcpy(out.data() + at, buf.data(), size_t(got));
  }
  return out;
}

class MusicTest : public testing::SoundTest {
 protected:
  static void SetUpTestSuite() { track = new std::string(MakeOgg(160000)); }
  static void TearDownTestSuite() { delete track; }

  // The first frame from which the output stops following `expected(i)`, or `count`.
  template <typename Expected>
  size_t FollowsUntil(size_t count, Expected expected) {
    for (size_t i = 0; i < count; ++i) {
      for (int c = 0; c < 2; ++c) {
        if (2 * i + c >= audio.output.size() || std::abs(audio.output[2 * i + c] - expected(i, c)) > 2) return i;
      }
    }
    return count;
  }

  static std::string* track;
  ScratchDir dir;
};
std::string* MusicTest::track = nullptr;

TEST_F(MusicTest, LoopFilePlaysToTheLoopEndThenRepeatsTheLoop) {
  ScratchDir::Write("DATA/BGM/000.OGG", *track);
  ScratchDir::Write("DATA/BGM/000.OGG.sli", "LoopStart=100000\r\nLoopLength=50000\r\n");
  const std::vector<int16_t> ref = DecodeAll("DATA/BGM/000.OGG");
  ASSERT_EQ(ref.size(), 160000u * 2);

  MusicStream* h = PlayMusic("data/bgm/000.ogg");  // names are found in any case
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->loopStart, 100000u);
  EXPECT_EQ(h->loopEnd, 150000u);
  audio.Advance(10000);  // 220500 frames: the run-in and two and a half loops
  const size_t total = 220000;
  auto expected = [&](size_t i, int c) {
    const size_t frame = i < 150000 ? i : 100000 + (i - 150000) % 50000;
    return ref[2 * frame + c];
  };
  EXPECT_EQ(FollowsUntil(total, expected), total);
  EXPECT_EQ(StopMusic(h), 1);
  EXPECT_EQ(LiveMusicStreams(), 0u);
}

// Loops no track can mean (a sample long, or starting past the end) cost
// nothing: the track plays whole and repeats; a too short loop is named.
TEST_F(MusicTest, AbsurdLoopsAreDroppedAndTheTrackRepeatsWhole) {
  const struct {
    const char* name;
    const char* sli;
    const char* reason;
  } cases[] = {
      {"one sample", "LoopStart=1000\r\nLoopLength=1\r\n", "shorter than a tenth of a second"},
      {"start past the end", "LoopStart=1000000\r\nLoopLength=100000\r\n", nullptr},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "DATA/BGM/01" + std::to_string(n++) + ".OGG";
    ScratchDir::Write(path, *track);
    ScratchDir::Write(path + ".sli", c.sli);
    const std::vector<int16_t> ref = DecodeAll(path);
    const size_t length = ref.size() / 2;
    ::testing::internal::CaptureStderr();
    MusicStream* h = PlayMusic(path.c_str());
    ASSERT_NE(h, nullptr);
    audio.Advance(9000);
    const size_t total = 190000;
    EXPECT_EQ(FollowsUntil(total, [&](size_t i, int ch) { return ref[2 * (i % length) + ch]; }), total);
    EXPECT_EQ(StopMusic(h), 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (c.reason) {
      EXPECT_NE(err.find(path + ".sli is not used: "), std::string::npos) << err;
      EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
  }
}

TEST_F(MusicTest, WithoutALoopFileTheTrackRepeatsFromItsStart) {
  ScratchDir::Write("DATA/BGM/001.OGG", *track);
  const std::vector<int16_t> ref = DecodeAll("DATA/BGM/001.OGG");
  MusicStream* h = PlayMusic("DATA/BGM/001.OGG");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->loopStart, h->loopEnd);
  audio.Advance(8000);
  const size_t total = 176000;
  const size_t length = ref.size() / 2;
  EXPECT_EQ(FollowsUntil(total, [&](size_t i, int c) { return ref[2 * (i % length) + c]; }), total);
  EXPECT_EQ(StopMusic(h), 1);
}

TEST_F(MusicTest, FadeOutFreesTheStreamAfterItsTicksAndClearsTheHandleAtOnce) {
  ScratchDir::Write("DATA/BGM/002.OGG", *track);
  MusicStream* h = PlayMusic("DATA/BGM/002.OGG");
  ASSERT_NE(h, nullptr);
  const AudioBuffer* buffer = h->buffer;
  audio.Advance(500);
  const size_t before = audio.output.size() / 2;
  const size_t changesBefore = audio.VolumeChanges().size();
  FadeOutMusic(&h, 8);
  EXPECT_EQ(h, nullptr);
  // A tick every 100 ms, restarted by the refill notification once a second:
  // 32 ticks take a little over 3.2 s.
  audio.Advance(3100);
  EXPECT_EQ(LiveMusicStreams(), 1u);
  audio.Advance(600);
  EXPECT_EQ(LiveMusicStreams(), 0u);
  // Ticks 1..31 apply levels 247 down to 7; the 32nd goes below 0 and frees.
  std::vector<int32_t> volumes, expected;
  const auto changes = audio.VolumeChanges();
  for (size_t i = changesBefore; i < changes.size(); ++i)
    if (changes[i].buffer == buffer) volumes.push_back(changes[i].volume);
  for (int32_t level = 247; level >= 0; level -= 8) {
    const int32_t x = (level - 255) * (level - 255) * 100 / 65025;
    expected.push_back(-(x * x));
  }
  EXPECT_EQ(volumes, expected);
  // It faded as it went: the last stretch is far quieter than the first.
  auto peak = [&](size_t from) {
    int m = 0;
    for (size_t i = from; i < from + 2205; ++i) m = std::max(m, std::abs(int(audio.output[2 * i])));
    return m;
  };
  EXPECT_GT(peak(before), 8000);
  EXPECT_LT(peak(before + 3000 * kRate / 1000), 400);
  FadeOutMusic(&h, 8);  // a cleared handle is ignored
  EXPECT_EQ(StopMusic(h), 0);
}

TEST_F(MusicTest, LevelsFollowTheVolumeScale) {
  ScratchDir::Write("DATA/BGM/003.OGG", *track);
  SetMusicVolume(nullptr, nullptr, 0.5f);
  MusicStream* h = PlayMusic("DATA/BGM/003.OGG");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->level.load(), 127);
  EXPECT_EQ(h->buffer->GetVolume(), -625);
  struct Case {
    float scale;
    int32_t level;
    int32_t storedLevel;
    int32_t volume;
  } cases[] = {
      {1.0f, 255, 255, 0},     {1.0f, 128, 128, -576}, {1.0f, 0, 0, -10000},
      {0.5f, 200, 100, -1296}, {0.0f, 255, 0, -10000},
  };
  for (const Case& c : cases) {
    SetMusicVolume(nullptr, nullptr, c.scale);
    SetMusicLevel(h, c.level);
    EXPECT_EQ(h->level.load(), c.storedLevel) << c.scale << " " << c.level;
    EXPECT_EQ(h->buffer->GetVolume(), c.volume) << c.scale << " " << c.level;
  }
  SetMusicVolume(h, nullptr, 1.0f);  // applies level 255 to the given streams
  EXPECT_EQ(h->buffer->GetVolume(), 0);
  EXPECT_EQ(StopMusic(h), 1);
}

TEST_F(MusicTest, TracksThatCannotPlayGiveNoStream) {
  ScratchDir::Write("DATA/BGM/004.OGG", *track);
  ScratchDir::Write("DATA/BGM/004.MP3", *track);
  ScratchDir::Write("DATA/BGM/004.OGGX", *track);
  ScratchDir::Write("DATA/BGM/BAD.OGG", "OggS but not really a Vorbis stream at all");
  ScratchDir::Write("DATA/BGM/BAD.WAV", "RIFF\x04\0\0\0WAVE");
  for (const char* path : {"DATA/BGM/004.MP3", "DATA/BGM/004.OGGX", "DATA/BGM/BAD.OGG", "DATA/BGM/BAD.WAV",
                           "DATA/BGM/MISSING.OGG", "ogg", ""}) {
    EXPECT_EQ(PlayMusic(path), nullptr) << path;
  }
  EXPECT_EQ(PlayMusic(nullptr), nullptr);
  SetMusicEnabled(0);
  EXPECT_EQ(PlayMusic("DATA/BGM/004.OGG"), nullptr);
  audio.Advance(100);
  SetMusicEnabled(1);
  EXPECT_EQ(LiveMusicStreams(), 0u);
  for (int16_t s : audio.output) ASSERT_EQ(s, 0);
  // Every operation accepts no stream.
  EXPECT_EQ(StopMusic(nullptr), 0);
  SetMusicLevel(nullptr, 255);
  FadeOutMusic(nullptr, 8);
}

TEST_F(MusicTest, StopEndsTheWorkerAndFreesTheStreamOnce) {
  ScratchDir::Write("DATA/BGM/005.OGG", *track);
  MusicStream* h = PlayMusic("DATA/BGM/005.OGG");
  ASSERT_NE(h, nullptr);
  MusicStream* other = PlayMusic("DATA/BGM/005.OGG");  // before any mixing at all
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(StopMusic(other), 1);
  audio.Advance(300);
  EXPECT_EQ(LiveMusicStreams(), 1u);
  EXPECT_EQ(StopMusic(h), 1);
  EXPECT_EQ(LiveMusicStreams(), 0u);
  EXPECT_EQ(StopMusic(h), 0);  // already gone
  const size_t after = audio.output.size();
  audio.Advance(100);
  for (size_t i = after; i < audio.output.size(); ++i) ASSERT_EQ(audio.output[i], 0);
}

TEST_F(MusicTest, WavTracksLoopOverTheirSamplesOnly) {
  // Half a second of a ramp, then a chunk of text that must not be played.
  std::vector<int16_t> pcm;
  for (int i = 0; i < 11025; ++i) {
    pcm.push_back(int16_t(i));
    pcm.push_back(int16_t(-i));
  }
  WavShape shape;
  shape.channels = 2;
  shape.trailer = std::string("LIST\x08\0\0\0INFOtext", 16);
  ScratchDir::Write("DATA/BGM/RAMP.WAV", MakeWav(shape, pcm));
  MusicStream* h = PlayMusic("DATA/BGM/RAMP.wav");
  ASSERT_NE(h, nullptr);
  audio.Advance(2500);
  const size_t total = 2500 * kRate / 1000;
  EXPECT_EQ(FollowsUntil(total, [](size_t i, int c) { return int16_t(c == 0 ? i % 11025 : -int(i % 11025)); }),
            total);
  EXPECT_EQ(StopMusic(h), 1);
}

TEST(MusicLoopFile, NumbersAreTakenAsTheGameWritesThem) {
  struct Case {
    std::string text;
    uint32_t start;
    uint32_t end;
  } cases[] = {
      {"LoopStart=100000\nLoopLength=50000\n", 100000, 150000},
      {"100000 50000", 100000, 150000},
      {"start -5, length 7", 5, 12},            // a minus sign is skipped
      {"a12b34 56", 12, 68},                    // a number's word runs over letters
      {"only 42", 42, 42},                      // no length: no loop
      {"", 0, 0},
      {"x=99999999999999 y=1", 2147483647, 2147483648u},
      {std::string("1\0 2", 4), 1, 1},          // the text ends at a NUL
  };
  for (const Case& c : cases) {
    uint32_t start = 1, end = 1;
    ParseLoopFile(c.text.data(), c.text.size(), &start, &end);
    EXPECT_EQ(start, c.start) << c.text;
    EXPECT_EQ(end, c.end) << c.text;
  }
  // Only the first 128 bytes are read.
  const std::string late = std::string(125, ' ') + "1234 5678";
  uint32_t start = 0, end = 0;
  ParseLoopFile(late.data(), late.size(), &start, &end);
  EXPECT_EQ(start, 123u);
  EXPECT_EQ(end, 123u);
}

}  // namespace
}  // namespace nimbrel
