// RIFF WAVE files of 16-bit PCM.
#pragma once

#include <cstdint>
#include <vector>

namespace nimbrel::assetgen {

// Interleaved samples to a canonical 44-byte-header WAV file.
std::vector<uint8_t> WavFile(const std::vector<int16_t>& samples, int rate, int channels);

}  // namespace nimbrel::assetgen
