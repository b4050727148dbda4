// Loudness as a listener weighs it: the K-weighting of broadcast loudness meters
// (a high shelf of about +4 dB above 2 kHz after a high-pass below 40 Hz), mean
// squares over 400 ms blocks, and the two gates of integrated loudness. The
// generator masters with it and the asset tests measure with it, so both agree.
// Header-only so the tests can share it without linking the generator.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace nimbrel::assetgen {

// A biquad in direct form I.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double operator()(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// The two K-weighting stages for a sample rate, by the bilinear transform of
// their analogue prototypes.
inline void KWeighting(double rate, Biquad* shelf, Biquad* highPass) {
  {
    const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(M_PI * f0 / rate), vh = std::pow(10.0, gainDb / 20), vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1 + k / q + k * k;
    *shelf = {(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
              2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
  }
  {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(M_PI * f0 / rate), a0 = 1 + k / q + k * k;
    *highPass = {1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
  }
}

// Mean square of the K-weighted signal over blocks of 400 ms every 100 ms,
// summed over the channels. A signal shorter than one block is one block of its
// own length.
inline std::vector<double> LoudnessBlocks(const std::vector<const std::vector<float>*>& channels, double rate) {
  const size_t n = channels.empty() ? 0 : channels[0]->size();
  std::vector<double> hop;  // mean square per 100 ms hop
  const size_t hopLen = std::max<size_t>(1, static_cast<size_t>(rate / 10));
  hop.assign((n + hopLen - 1) / hopLen, 0.0);
  for (const std::vector<float>* c : channels) {
    Biquad shelf{}, highPass{};
    KWeighting(rate, &shelf, &highPass);
    for (size_t i = 0; i < n; ++i) {
      const double y = highPass(shelf((*c)[i]));
      hop[i / hopLen] += y * y;
    }
  }
  std::vector<double> blocks;
  if (hop.size() < 4) {
    double sum = 0;
    for (double h : hop) sum += h;
    if (n > 0) blocks.push_back(sum / n);
    return blocks;
  }
  for (size_t b = 0; b + 4 <= hop.size(); ++b) blocks.push_back((hop[b] + hop[b + 1] + hop[b + 2] + hop[b + 3]) / (4.0 * hopLen));
  return blocks;
}

inline double BlockLoudness(double meanSquare) { return -0.691 + 10 * std::log10(std::max(meanSquare, 1e-20)); }

// Integrated loudness in LUFS: the blocks above -70 LUFS, then those within 10 LU
// of their mean.
inline double IntegratedLoudness(const std::vector<const std::vector<float>*>& channels, double rate) {
  const std::vector<double> blocks = LoudnessBlocks(channels, rate);
  auto gatedMean = [&](double floor) {
    double sum = 0;
    size_t count = 0;
    for (double z : blocks) {
      if (BlockLoudness(z) > floor) {
        sum += z;
        ++count;
      }
    }
    return count ? sum / count : 0.0;
  };
  const double absolute = gatedMean(-70);
  if (absolute <= 0) return -100;
  return BlockLoudness(gatedMean(BlockLoudness(absolute) - 10));
}

// The loudest 400 ms of a short sound, in LUFS: how loud an effect is heard.
inline double MomentaryMaxLoudness(const std::vector<float>& mono, double rate) {
  double top = 0;
  for (double z : LoudnessBlocks({&mono}, rate)) top = std::max(top, z);
  return BlockLoudness(top);
}

}  // namespace nimbrel::assetgen
