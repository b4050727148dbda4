// Shared fixture pieces of the sound tests: the null audio output installed as the
// platform's, and small WAV files built in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "global_records.h"
#include "sound/null_audio.h"
#include "platform/platform.h"
#include "sound/music.h"
#include "sound/sound_effects.h"

namespace nimbrel::testing {

inline void PutLe(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

struct WavShape {
  uint16_t formatTag = 1;
  uint32_t fmtSize = 16;
  uint16_t channels = 1;
  uint16_t bits = 16;
  uint32_t rate = 22050;
  bool withData = true;
  uint32_t claimedDataSize = 0xFFFFFFFFu;  // the data chunk's size field, if not the real one
  std::string trailer;                     // chunks after "data"
};

// A RIFF WAVE file whose samples are `pcm` (16-bit, or the low byte for 8-bit).
inline std::string MakeWav(const WavShape& w, const std::vector<int16_t>& pcm) {
  std::string fmt;
  PutLe(fmt, w.formatTag, 2);
  PutLe(fmt, w.channels, 2);
  PutLe(fmt, w.rate, 4);
  PutLe(fmt, w.rate * w.channels * w.bits / 8, 4);
  PutLe(fmt, w.channels * w.bits / 8, 2);
  PutLe(fmt, w.bits, 2);
  fmt.resize(w.fmtSize, '\0');
  std::string data;
  for (int16_t s : pcm) PutLe(data, uint16_t(s), w.bits / 8);
  std::string body = "WAVE";
  body += "fmt ";
  PutLe(body, uint32_t(fmt.size()), 4);
  body += fmt;
  if (fmt.size() & 1) body.push_back('\0');
  if (w.withData) {
    body += "data";
    PutLe(body, w.claimedDataSize != 0xFFFFFFFFu ? w.claimedDataSize : uint32_t(data.size()), 4);
    body += data;
    if (data.size() & 1) body.push_back('\0');
  }
  body += w.trailer;
  std::string out = "RIFF";
  PutLe(out, uint32_t(body.size()), 4);
  return out + body;
}

// The null output as the platform's audio, opened by InitSound; torn down after.
class SoundTest : public GlobalRecordsTest {
 protected:
  void SetUp() override {
    audio.capture = true;
    platform.audio = &audio;
    sound.effectVolume = 1.0f;
    sound.effectsEnabled = 1;
    music.volume.store(1.0f);
    music.enabled.store(1);
    ASSERT_EQ(InitSound(nullptr), 1);
  }
  void TearDown() override {
    ShutdownSound();
  }
  // The captured output from stereo frame `first` on, one channel.
  std::vector<int16_t> Channel(size_t first, size_t count, int channel) const {
    std::vector<int16_t> out;
    for (size_t i = first; i < first + count && 2 * i + 1 < audio.output.size(); ++i)
      out.push_back(audio.output[2 * i + channel]);
    return out;
  }

  NullAudio audio;
};

}  // namespace nimbrel::testing
