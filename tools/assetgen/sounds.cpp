// The 23 sound effects, synthesised: 16-bit PCM mono WAVs at 22050 Hz.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assetgen.h"
#include "loudness.h"
#include "wav.h"

namespace nimbrel::assetgen {

namespace {

constexpr int kRate = 22050;
constexpr double kTau = 2 * M_PI;

using Buffer = std::vector<double>;

Buffer Make(double seconds) { return Buffer(static_cast<size_t>(seconds * kRate), 0.0); }
double T(size_t i) { return double(i) / kRate; }

// Attack-decay envelope: rises over `attack` seconds, then falls exponentially
// with time constant `decay`.
double Env(double t, double attack, double decay) {
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

// A tone whose frequency glides from f0 to f1 (exponentially) over the buffer.
void Tone(Buffer& b, double start, double len, double f0, double f1, double amp, double attack, double decay,
          int harmonics = 1, double bright = 0.5) {
  double phase = 0;
  const size_t s0 = static_cast<size_t>(start * kRate), n = static_cast<size_t>(len * kRate);
  for (size_t i = 0; i < n && s0 + i < b.size(); ++i) {
    const double t = T(i), f = f0 * std::pow(f1 / f0, t / len);
    phase += kTau * f / kRate;
    double v = 0, norm = 0;
    for (int h = 1; h <= harmonics; ++h) {
      const double a = std::pow(bright, h - 1);
      v += a * std::sin(phase * h);
      norm += a;
    }
    b[s0 + i] += amp * Env(t, attack, decay) * v / norm;
  }
}

// Filtered noise: a band-pass whose centre glides from c0 to c1. The filter is
// the trapezoidal (zero-delay feedback) state-variable form, stable at every
// centre up to the Nyquist limit and at every q; its band output peaks at q.
void Noise(Buffer& b, double start, double len, double c0, double c1, double q, double amp, double attack,
           double decay, uint32_t seed) {
  Rng rng(seed);
  double ic1 = 0, ic2 = 0;
  const double k = 1 / q;
  const size_t s0 = static_cast<size_t>(start * kRate), n = static_cast<size_t>(len * kRate);
  for (size_t i = 0; i < n && s0 + i < b.size(); ++i) {
    const double t = T(i), c = c0 * std::pow(c1 / c0, t / len);
    const double g = std::tan(M_PI * std::min(c, kRate * 0.45) / kRate);
    const double a1 = 1 / (1 + g * (g + k)), a2 = g * a1, a3 = g * a2;
    const double x = rng.Range(-1, 1);
    const double v3 = x - ic2, v1 = a1 * ic1 + a2 * v3, v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    b[s0 + i] += amp * Env(t, attack, decay) * v1;
  }
}

// Two-operator FM bell: carrier f, modulator f * ratio.
void Bell(Buffer& b, double start, double len, double f, double ratio, double index, double amp, double decay) {
  const size_t s0 = static_cast<size_t>(start * kRate), n = static_cast<size_t>(len * kRate);
  for (size_t i = 0; i < n && s0 + i < b.size(); ++i) {
    const double t = T(i), e = Env(t, 0.002, decay);
    const double m = index * e * std::sin(kTau * f * ratio * t);
    b[s0 + i] += amp * e * std::sin(kTau * f * t + m);
  }
}

// Every effect is mastered to one loudness (the loudest 400 ms of it, K-weighted),
// `offset` LU above or below it, with its peaks kept at or below kPeakCeiling so
// an effect over the music leaves headroom. A buffer that is not finite or has run
// away (a filter out of its range) comes out empty, and the generator fails.
constexpr double kEffectLoudness = -21.0;  // LUFS
constexpr double kPeakCeiling = 0.45;      // -7 dBFS

AssetFile Finish(const std::string& name, const Buffer& b, double offset = 0) {
  double top = 0;
  for (double v : b) top = std::isfinite(v) ? std::max(top, std::fabs(v)) : 1e300;
  if (b.empty() || top > 64 || top <= 0) {
    std::fprintf(stderr, "assetgen: sound %s is out of range (peak %g)\n", name.c_str(), top);
    return {"\\" + name + ".WAV", {}};
  }
  std::vector<float> mono(b.begin(), b.end());
  const double loudness = MomentaryMaxLoudness(mono, kRate);
  const double gain = std::min(std::pow(10.0, (kEffectLoudness + offset - loudness) / 20), kPeakCeiling / top);
  std::vector<int16_t> pcm(b.size());
  const size_t fade = std::min<size_t>(b.size(), 64);
  for (size_t i = 0; i < b.size(); ++i) {
    double v = b[i] * gain;
    if (i >= b.size() - fade) v *= double(b.size() - i) / fade;  // no click at the end
    pcm[i] = static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
  }
  return {"\\" + name + ".WAV", WavFile(pcm, kRate, 1)};
}

}  // namespace

AssetList MakeSoundEffects() {
  AssetList out;
  {  // SELECT: a light blip for the cursor
    Buffer b = Make(0.09);
    Tone(b, 0, 0.09, 1320, 1760, 1, 0.002, 0.03, 2, 0.3);
    out.push_back(Finish("SELECT", b, -3));
  }
  {  // DECIDE: two chiming notes rising
    Buffer b = Make(0.42);
    Bell(b, 0, 0.42, 1318.5, 2.0, 1.2, 0.8, 0.12);
    Bell(b, 0.07, 0.35, 1975.5, 2.0, 1.0, 0.8, 0.14);
    out.push_back(Finish("DECIDE", b, -2));
  }
  {  // CANCEL: two soft notes falling
    Buffer b = Make(0.26);
    Tone(b, 0, 0.12, 880, 860, 1, 0.003, 0.05, 3, 0.45);
    Tone(b, 0.09, 0.17, 660, 640, 1, 0.003, 0.06, 3, 0.45);
    out.push_back(Finish("CANCEL", b, -3));
  }
  // Footsteps on grass, each its own step: FOOT1 a soft heel on turf with a brush
  // of blades, FOOT2 a heel-and-toe roll that crackles a dry leaf, FOOT3 the
  // heavier landing, FOOT4 a light quick skip.
  {
    Buffer b = Make(0.12);
    Tone(b, 0, 0.12, 150, 70, 1, 0.002, 0.03);
    Noise(b, 0, 0.12, 2500, 900, 1.2, 0.9, 0.003, 0.025, 100);
    out.push_back(Finish("FOOT1", b, -4));
  }
  {
    Buffer b = Make(0.16);
    Tone(b, 0, 0.08, 105, 62, 0.8, 0.004, 0.022);
    Tone(b, 0.045, 0.1, 190, 120, 0.45, 0.002, 0.02);
    for (int k = 0; k < 5; ++k) {  // the leaf: a few short crackles on the roll
      Noise(b, 0.035 + 0.017 * k + 0.004 * (k % 2), 0.03, 5200 - 300 * k, 4200, 5.0, 0.35, 0.0005, 0.006, 110 + k);
    }
    Noise(b, 0, 0.16, 1200, 600, 0.8, 0.5, 0.01, 0.05, 109);
    out.push_back(Finish("FOOT2", b, -4));
  }
  {
    Buffer b = Make(0.2);
    Tone(b, 0, 0.2, 120, 56, 1, 0.002, 0.06);
    Noise(b, 0, 0.2, 2000, 720, 1.2, 0.9, 0.003, 0.025, 102);
    out.push_back(Finish("FOOT3", b, -2));
  }
  {
    Buffer b = Make(0.09);
    Tone(b, 0, 0.09, 240, 112, 1, 0.002, 0.03);
    Noise(b, 0, 0.09, 4000, 1440, 1.2, 0.9, 0.003, 0.025, 103);
    out.push_back(Finish("FOOT4", b, -5));
  }
  {  // DOWN: a creature hits the ground
    Buffer b = Make(0.3);
    Tone(b, 0, 0.3, 140, 55, 1, 0.002, 0.08);
    Noise(b, 0, 0.3, 900, 300, 1.0, 0.7, 0.002, 0.05, 7);
    out.push_back(Finish("DOWN", b));
  }
  {  // DOWN2: a heavy crash with a rattle
    Buffer b = Make(0.5);
    Tone(b, 0, 0.5, 110, 40, 1, 0.002, 0.14);
    Noise(b, 0, 0.5, 1400, 200, 0.8, 0.9, 0.002, 0.1, 8);
    Noise(b, 0.08, 0.3, 3000, 2000, 2.0, 0.25, 0.01, 0.06, 9);
    out.push_back(Finish("DOWN2", b));
  }
  {  // SWING1 / SWING2: the blade cutting air
    Buffer b = Make(0.2);
    Noise(b, 0, 0.2, 900, 4200, 3.0, 1, 0.05, 0.05, 11);
    out.push_back(Finish("SWING1", b, -1));
    Buffer c = Make(0.28);
    Noise(c, 0, 0.28, 600, 3200, 2.5, 1, 0.08, 0.07, 12);
    Noise(c, 0.02, 0.24, 1200, 5200, 4.0, 0.5, 0.06, 0.06, 13);
    out.push_back(Finish("SWING2", c, -1));
  }
  // SLASH1..4: a bright cut that rings
  const double slashRing[4] = {2400, 1900, 3100, 1500};
  for (int k = 0; k < 4; ++k) {
    Buffer b = Make(0.32 + 0.06 * k);
    Noise(b, 0, 0.12, 6000, 2000, 1.5, 1, 0.001, 0.03, 20 + k);
    Bell(b, 0, b.size() / double(kRate), slashRing[k], 1.41, 2.0, 0.45, 0.08 + 0.02 * k);
    Tone(b, 0, 0.1, 300, 120, 0.5, 0.001, 0.03);
    out.push_back(Finish("SLASH" + std::to_string(k + 1), b));
  }
  // BLOW1 / BLOW2: heavy strikes
  for (int k = 0; k < 2; ++k) {
    Buffer b = Make(0.35);
    Tone(b, 0, 0.35, 180 - 40 * k, 45, 1, 0.001, 0.07 + 0.03 * k);
    Noise(b, 0, 0.15, 3500, 800, 1.0, 0.9, 0.001, 0.025, 30 + k);
    out.push_back(Finish("BLOW" + std::to_string(k + 1), b));
  }
  {  // BOMB1: an explosion
    Buffer b = Make(1.3);
    Noise(b, 0, 1.3, 2500, 120, 0.7, 1, 0.003, 0.3, 40);
    Tone(b, 0, 1.0, 90, 30, 0.8, 0.003, 0.25);
    Noise(b, 0, 0.1, 7000, 3000, 1.0, 0.5, 0.001, 0.02, 41);
    out.push_back(Finish("BOMB1", b));
  }
  {  // WHISTLE: the end-of-day whistle, a warbling trill
    Buffer b = Make(0.75);
    double phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
      const double t = T(i);
      const double f = 2900 + 120 * std::sin(kTau * 28 * t);
      phase += kTau * f / kRate;
      const double e = std::min(1.0, t / 0.02) * (t > 0.62 ? std::max(0.0, (0.75 - t) / 0.13) : 1.0);
      b[i] = e * (std::sin(phase) + 0.15 * std::sin(2 * phase));
    }
    Noise(b, 0, 0.75, 3000, 3000, 4.0, 0.05, 0.02, 0.6, 50);
    out.push_back(Finish("WHISTLE", b));
  }
  {  // DORA: the gong that opens the battle. A gong's partials are not harmonic;
     // its low ones speak at the strike and fade slowly, the high ones swell a
     // moment later and shimmer, each beating against a twin a fraction of a hertz
     // away.
    Buffer b = Make(2.6);
    const double ratios[16] = {1.0, 1.52, 2.03, 2.47, 2.94, 3.56, 4.11, 4.68,
                               5.37, 6.02, 6.81, 7.49, 8.33, 9.42, 10.7, 12.1};
    const double f0 = 98;
    for (int k = 0; k < 16; ++k) {
      const double amp = std::pow(1.0 + k, -0.25), swell = 0.004 + 0.02 * k;
      const double decay = 1.5 - 0.06 * k;
      const double f = f0 * ratios[k];
      Tone(b, 0, 2.6, f * 1.004, f, amp * 0.6, swell, decay);
      Tone(b, 0, 2.6, f * 1.004 + 0.7 + 0.25 * k, f + 0.7 + 0.25 * k, amp * 0.4, swell, decay * 0.8);
    }
    Noise(b, 0, 0.3, 2500, 900, 1.5, 0.5, 0.002, 0.05, 60);
    Noise(b, 0.05, 2.5, 5000, 3500, 3.0, 0.12, 0.3, 0.7, 61);  // the hiss of the rim
    out.push_back(Finish("DORA", b));
  }
  {  // EX: the bomber's charge, a rising shimmer
    Buffer b = Make(0.7);
    Bell(b, 0, 0.7, 440, 3.0, 3.0, 0.5, 0.5);
    Tone(b, 0, 0.7, 300, 1800, 0.6, 0.3, 0.3, 4, 0.6);
    Noise(b, 0, 0.7, 2000, 8000, 3.0, 0.3, 0.4, 0.2, 70);
    out.push_back(Finish("EX", b));
  }
  {  // SONIC: the bomber's blast
    Buffer b = Make(1.1);
    Noise(b, 0, 1.1, 5000, 150, 0.9, 1, 0.005, 0.35, 80);
    Tone(b, 0, 1.1, 400, 40, 0.9, 0.005, 0.3, 3, 0.5);
    out.push_back(Finish("SONIC", b));
  }
  {  // ENERGY: power gathering
    Buffer b = Make(0.9);
    Tone(b, 0, 0.9, 200, 900, 0.8, 0.5, 0.4, 5, 0.7);
    Tone(b, 0, 0.9, 203, 912, 0.6, 0.5, 0.4, 5, 0.7);
    for (int k = 0; k < 6; ++k) Bell(b, 0.1 + 0.12 * k, 0.2, 1500 + 300 * k, 2.0, 1.0, 0.25, 0.05);
    out.push_back(Finish("ENERGY", b));
  }
  return out;
}

}  // namespace nimbrel::assetgen
