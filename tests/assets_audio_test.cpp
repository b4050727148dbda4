// The generated sound effects and music as a listener meets them: every effect is
// heard (not a click and silence), at one loudness, shaped like its name and
// unlike every other; every track leaves headroom for the effects over it, and
// the battle tracks are long, varied and not carried by their low end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../tools/assetgen/loudness.h"
#include "archive/pac_archive.h"
#include "assets_fixture.h"
#include "fs/file_system.h"
#include "platform/music_decoder.h"
#include "sound/wav.h"

namespace nimbrel {
namespace {

using namespace nimbrel::testing;
using assetgen::IntegratedLoudness;
using assetgen::MomentaryMaxLoudness;

struct Sound {
  std::string name;
  std::vector<float> samples;  // -1 .. 1
  double rate = 0;
};

const char* const kEffectNames[] = {"SELECT", "DECIDE", "CANCEL", "FOOT1",  "FOOT2",  "FOOT3",  "FOOT4",  "DOWN",
                                    "DOWN2",  "SWING1", "SWING2", "SLASH1", "SLASH2", "SLASH3", "SLASH4", "BLOW1",
                                    "BLOW2",  "BOMB1",  "WHISTLE", "DORA",  "EX",     "SONIC",  "ENERGY"};

std::vector<Sound> LoadEffects() {
  std::vector<Sound> out;
  PacArchive archive("DATA/SE.pac");
  EXPECT_TRUE(archive.Extract("\\*.WAV"));
  for (const char* name : kEffectNames) {
    std::vector<uint8_t> bytes;
    WavSound wav{};
    if (!ReadWholeFile(std::string("DATA/SE/") + name + ".WAV", bytes) || !ParseWav(bytes.data(), bytes.size(), &wav)) {
      ADD_FAILURE() << name << " is missing or not a WAV";
      continue;
    }
    EXPECT_EQ(wav.format.channels, 1) << name;
    EXPECT_EQ(wav.format.bitsPerSample, 16) << name;
    Sound s{name, {}, double(wav.format.samplesPerSec)};
    for (uint32_t i = 0; i + 1 < wav.dataSize; i += 2) {
      const int16_t v = int16_t(bytes[wav.dataOffset + i] | bytes[wav.dataOffset + i + 1] << 8);
      s.samples.push_back(v / 32768.0f);
    }
    out.push_back(std::move(s));
  }
  archive.Close();
  return out;
}

// In-place radix-2 transform; size a power of two.
void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * M_PI / double(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1;
      for (size_t k = 0; k < len / 2; ++k, wk *= w) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// The power spectrum averaged over Hann-windowed frames of `size` (half
// overlapping, a short sound zero-padded to one frame); bin k is k * rate / size.
std::vector<double> PowerSpectrum(const std::vector<float>& x, size_t size, size_t stride = 0) {
  std::vector<double> power(size / 2, 0.0);
  if (stride == 0) stride = size / 2;
  std::vector<std::complex<double>> frame(size);
  for (size_t start = 0; start == 0 || start + size <= x.size(); start += stride) {
    for (size_t i = 0; i < size; ++i) {
      const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(size));
      frame[i] = start + i < x.size() ? x[start + i] * w : 0.0;
    }
    Fft(frame);
    for (size_t k = 0; k < size / 2; ++k) power[k] += std::norm(frame[k]);
  }
  return power;
}

double Centroid(const std::vector<double>& power, double rate) {
  double num = 0, den = 0;
  for (size_t k = 1; k < power.size(); ++k) {
    num += power[k] * (k * rate / (2.0 * power.size()));
    den += power[k];
  }
  return den > 0 ? num / den : 0;
}

// Share of the power below a frequency.
double ShareBelow(const std::vector<double>& power, double rate, double hz) {
  double below = 0, all = 0;
  for (size_t k = 1; k < power.size(); ++k) {
    (k * rate / (2.0 * power.size()) < hz ? below : all) += power[k];
  }
  return below / (below + all);
}

// A sound's fingerprint: its spectrum in third-octave bands from 100 Hz to 10 kHz
// and its envelope in 10 ms steps, both in dB against their own maximum (floored
// at -60 dB).
struct Fingerprint {
  std::vector<double> bands, envelope;
};

Fingerprint Fingerprints(const Sound& s) {
  Fingerprint f;
  const std::vector<double> power = PowerSpectrum(s.samples, 1024);
  for (double lo = 100; lo < 10000; lo *= std::pow(2.0, 1.0 / 3)) {
    double e = 1e-20;
    for (size_t k = 1; k < power.size(); ++k) {
      const double hz = k * s.rate / 1024.0;
      if (hz >= lo && hz < lo * std::pow(2.0, 1.0 / 3)) e += power[k];
    }
    f.bands.push_back(10 * std::log10(e));
  }
  const size_t step = size_t(s.rate / 100);
  for (size_t at = 0; at + step <= s.samples.size(); at += step) {
    double e = 1e-20;
    for (size_t i = at; i < at + step; ++i) e += double(s.samples[i]) * s.samples[i];
    f.envelope.push_back(10 * std::log10(e / step));
  }
  for (std::vector<double>* v : {&f.bands, &f.envelope}) {
    const double top = v->empty() ? 0 : *std::max_element(v->begin(), v->end());
    for (double& d : *v) d = std::max(d - top, -60.0);
  }
  return f;
}

// RMS difference in dB over the common length.
double Distance(const std::vector<double>& a, const std::vector<double>& b) {
  const size_t n = std::min(a.size(), b.size());
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return n ? std::sqrt(sum / n) : 0;
}

double Db(double v) { return 20 * std::log10(std::max(v, 1e-12)); }

double Rms(const std::vector<float>& x) {
  double sum = 0;
  for (float v : x) sum += double(v) * v;
  return x.empty() ? 0 : std::sqrt(sum / x.size());
}

// The spectral centroid each effect must have for what it is: thuds and blasts
// low, swishes, chimes and cuts higher, the whistle at its pitch, the gong a
// low bong with its shimmer above.
struct CentroidRange {
  const char* name;
  double lo, hi;  // Hz
};
const CentroidRange kCentroids[] = {
    {"SELECT", 1200, 4000}, {"DECIDE", 1200, 4500}, {"CANCEL", 500, 2500},  {"FOOT1", 200, 2500},
    {"FOOT2", 200, 3000},   {"FOOT3", 150, 2200},   {"FOOT4", 250, 3500},   {"DOWN", 100, 1200},
    {"DOWN2", 100, 1500},   {"SWING1", 800, 5000},  {"SWING2", 800, 5000},  {"SLASH1", 1200, 6000},
    {"SLASH2", 1000, 6000}, {"SLASH3", 1500, 6000}, {"SLASH4", 900, 6000},  {"BLOW1", 150, 2000},
    {"BLOW2", 100, 2000},   {"BOMB1", 80, 1500},    {"WHISTLE", 2500, 3500}, {"DORA", 300, 1500},
    {"EX", 500, 4000},      {"SONIC", 100, 2000},   {"ENERGY", 400, 3500},
};

TEST_F(AssetSetTest, EverySoundEffectIsHeardAtOneLoudnessAndShapedLikeItsName) {
  const std::vector<Sound> effects = LoadEffects();
  ASSERT_EQ(effects.size(), std::size(kEffectNames));
  double quietest = 0, loudest = -100;
  for (const Sound& s : effects) {
    SCOPED_TRACE(s.name);
    ASSERT_GT(s.samples.size(), 0u);
    size_t nonZero = 0;
    float peak = 0;
    for (float v : s.samples) {
      nonZero += v != 0.0f;
      peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GE(nonZero * 2, s.samples.size()) << "mostly digital silence";
    EXPECT_GT(Db(Rms(s.samples)), -35.0);
    EXPECT_LE(Db(peak), -4.9) << "an effect leaves headroom for the music under it";
    const double loudness = MomentaryMaxLoudness(s.samples, s.rate);
    quietest = std::min(quietest, loudness);
    loudest = std::max(loudest, loudness);
    const double centroid = Centroid(PowerSpectrum(s.samples, 1024), s.rate);
    for (const CentroidRange& c : kCentroids) {
      if (s.name == c.name) {
        EXPECT_GE(centroid, c.lo);
        EXPECT_LE(centroid, c.hi);
      }
    }
  }
  EXPECT_LE(loudest - quietest, 8.0) << "from " << quietest << " to " << loudest << " LUFS";

  // No two effects are near-copies: two sounds of about one length differ in
  // their spectrum or their envelope by a few dB at least.
  std::vector<Fingerprint> prints;
  for (const Sound& s : effects) prints.push_back(Fingerprints(s));
  for (size_t a = 0; a < effects.size(); ++a) {
    for (size_t b = a + 1; b < effects.size(); ++b) {
      const double spectrum = Distance(prints[a].bands, prints[b].bands);
      const double envelope = Distance(prints[a].envelope, prints[b].envelope);
      EXPECT_GT(spectrum + envelope, 6.0) << effects[a].name << " and " << effects[b].name << " are near-copies ("
                                          << spectrum << " dB apart in spectrum, " << envelope << " in envelope)";
    }
  }
}

// Decodes a whole track into its two channels.
bool DecodeTrack(const std::string& path, std::vector<float>* left, std::vector<float>* right, double* rate) {
  std::unique_ptr<MusicDecoder> decoder = OpenVorbisDecoder(OpenInputFile(path));
  if (!decoder) return false;
  *rate = decoder->Rate();
  std::vector<char> chunk(1 << 16);
  for (;;) {
    const long got = decoder->Read(chunk.data(), int(chunk.size()));
    if (got < 0) return false;
    if (got == 0) return true;
    for (long i = 0; i + 3 < got; i += 4) {
      left->push_back(int16_t(uint8_t(chunk[i]) | uint8_t(chunk[i + 1]) << 8) / 32768.0f);
      right->push_back(int16_t(uint8_t(chunk[i + 2]) | uint8_t(chunk[i + 3]) << 8) / 32768.0f);
    }
  }
}

size_t LoopLength(const std::string& sliPath) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(sliPath, bytes)) return 0;
  const std::string text(bytes.begin(), bytes.end());
  const size_t at = text.find("LoopLength=");
  return at == std::string::npos ? 0 : std::stoul(text.substr(at + 11));
}

TEST_F(AssetSetTest, EveryTrackLeavesHeadroomAndTheBattleTracksAreLongVariedAndBright) {
  std::vector<double> centroids;
  for (int track = 0; track <= 6; ++track) {
    char path[32];
    std::snprintf(path, sizeof path, "DATA/BGM/%03d.OGG", track);
    SCOPED_TRACE(path);
    std::vector<float> left, right;
    double rate = 0;
    ASSERT_TRUE(DecodeTrack(path, &left, &right, &rate));
    const size_t loop = LoopLength(std::string(path) + ".sli");
    ASSERT_GT(loop, 0u);
    // Seamless: the file carries two seconds past the loop's end, and they are
    // the loop's first two seconds again (to within the encoder's noise), so the
    // player's jump back to the start changes nothing a listener hears.
    const size_t overlap = size_t(2 * rate);
    ASSERT_GE(left.size(), loop + overlap);
    double diff = 0, level = 0;
    for (size_t i = 0; i < overlap; ++i) {
      diff += std::pow(double(left[loop + i]) - left[i], 2) + std::pow(double(right[loop + i]) - right[i], 2);
      level += double(left[i]) * left[i] + double(right[i]) * right[i];
    }
    // (unrelated audio would come out at +3 dB)
    EXPECT_LT(10 * std::log10(diff / level), -12.0) << "the loop's end does not run on into its start";
    left.resize(loop);
    right.resize(loop);

    float peak = 0;
    for (size_t i = 0; i < loop; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    EXPECT_LE(Db(peak), -1.0);
    EXPECT_LE(Db(std::sqrt((Rms(left) * Rms(left) + Rms(right) * Rms(right)) / 2)), -15.0);
    EXPECT_NEAR(IntegratedLoudness({&left, &right}, rate), -16.0, 1.0);

    const bool battle = track <= 4;
    const double seconds = loop / rate;
    EXPECT_GE(seconds, battle ? 120.0 : 30.0);
    EXPECT_LE(seconds, battle ? 180.0 : 90.0);
    if (!battle) continue;

    std::vector<float> mid(loop);
    for (size_t i = 0; i < loop; ++i) mid[i] = 0.5f * (left[i] + right[i]);
    const std::vector<double> power = PowerSpectrum(mid, 4096, 4096 * 4);
    EXPECT_LE(ShareBelow(power, rate, 120), 0.45) << "the kick and the bass carry the track";
    centroids.push_back(Centroid(power, rate));

    // Through-composed: no stretch of the loop returns as a near-copy of another,
    // and it has a breakdown: a stretch of eight seconds well below the loudest.
    const size_t half = loop / 2;
    double dot = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < half; ++i) {
      dot += double(mid[i]) * mid[i + half];
      aa += double(mid[i]) * mid[i];
      bb += double(mid[i + half]) * mid[i + half];
    }
    EXPECT_LT(dot / std::sqrt(aa * bb), 0.5) << "the second half repeats the first";
    const size_t window = size_t(8 * rate);
    double loudest = -100, quietest = 0;
    for (size_t at = 0; at + window <= loop; at += window / 2) {
      std::vector<float> l(left.begin() + at, left.begin() + at + window), r(right.begin() + at, right.begin() + at + window);
      const double lufs = IntegratedLoudness({&l, &r}, rate);
      loudest = std::max(loudest, lufs);
      quietest = std::min(quietest, lufs);
    }
    EXPECT_GE(loudest - quietest, 4.0) << "no breakdown";
  }
  // The endless tracks rise: each brighter than the one before.
  ASSERT_EQ(centroids.size(), 5u);
  for (int t = 2; t <= 4; ++t) EXPECT_GT(centroids[t], centroids[t - 1]) << "track " << t;
}

}  // namespace
}  // namespace nimbrel
