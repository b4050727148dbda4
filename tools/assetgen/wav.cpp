/*
 * Builds a complete PCM WAV image in memory: the RIFF, fmt and data headers are appended in file
 * order, then the samples, through helpers that write the low byte first whatever the host's byte
 * order.
 */
#include "wav.h"

#include <cstring>

namespace nimbrel::assetgen {

namespace {
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Tag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }
}  // namespace

std::vector<uint8_t> WavFile(const std::vector<int16_t>& samples, int rate, int channels) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  Tag(out, "RIFF");
  // The size leaves out the tag and this field itself: 44 header bytes less 8 make 36.
  Put32(out, 36 + dataBytes);
  Tag(out, "WAVE");
  Tag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, static_cast<uint16_t>(channels));
  Put32(out, static_cast<uint32_t>(rate));
  // Bytes per second: 44100 Hz in stereo gives 44100 * 2 * 2 = 176400.
  Put32(out, static_cast<uint32_t>(rate * channels * 2));
  Put16(out, static_cast<uint16_t>(channels * 2));
  Put16(out, 16);
  Tag(out, "data");
  Put32(out, dataBytes);
  for (int16_t s : samples) Put16(out, static_cast<uint16_t>(s));
  return out;
}

}  // namespace nimbrel::assetgen
