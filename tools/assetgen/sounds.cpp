// The 23 sound effects, synthesised: 16-bit PCM mono WAVs at 22050 Hz.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "assetgen.h"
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

// Filtered noise: a state-variable band-pass whose centre glides from c0 to c1.
void Noise(Buffer& b, double start, double len, double c0, double c1, double q, double amp, double attack,
           double decay, uint32_t seed) {
  Rng rng(seed);
  double low = 0, band = 0;
  const size_t s0 = static_cast<size_t>(start * kRate), n = static_cast<size_t>(len * kRate);
  for (size_t i = 0; i < n && s0 + i < b.size(); ++i) {
    const double t = T(i), c = c0 * std::pow(c1 / c0, t / len);
    const double f = 2 * std::sin(M_PI * std::min(c, kRate * 0.45) / kRate);
    const double x = rng.Range(-1, 1);
    low += f * band;
    const double high = x - low - band / q;
    band += f * high;
    b[s0 + i] += amp * Env(t, attack, decay) * band;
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

AssetFile Finish(const std::string& name, Buffer b, double peak = 0.85) {
  double top = 1e-9;
  for (double v : b) top = std::max(top, std::fabs(v));
  std::vector<int16_t> pcm(b.size());
  const size_t fade = std::min<size_t>(b.size(), 64);
  for (size_t i = 0; i < b.size(); ++i) {
    double v = b[i] / top * peak;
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
    out.push_back(Finish("SELECT", b, 0.6));
  }
  {  // DECIDE: two chiming notes rising
    Buffer b = Make(0.42);
    Bell(b, 0, 0.42, 1318.5, 2.0, 1.2, 0.8, 0.12);
    Bell(b, 0.07, 0.35, 1975.5, 2.0, 1.0, 0.8, 0.14);
    out.push_back(Finish("DECIDE", b, 0.7));
  }
  {  // CANCEL: two soft notes falling
    Buffer b = Make(0.26);
    Tone(b, 0, 0.12, 880, 860, 1, 0.003, 0.05, 3, 0.45);
    Tone(b, 0.09, 0.17, 660, 640, 1, 0.003, 0.06, 3, 0.45);
    out.push_back(Finish("CANCEL", b, 0.6));
  }
  // footsteps on grass: a soft thump with a brush of leaves
  const double footPitch[4] = {1.0, 1.15, 0.8, 1.6};
  const double footLen[4] = {0.12, 0.12, 0.2, 0.09};
  for (int k = 0; k < 4; ++k) {
    Buffer b = Make(footLen[k]);
    Tone(b, 0, footLen[k], 150 * footPitch[k], 70 * footPitch[k], 1, 0.002, 0.03 * (k == 2 ? 2 : 1));
    Noise(b, 0, footLen[k], 2500 * footPitch[k], 900 * footPitch[k], 1.2, 0.9, 0.003, 0.025, 100 + k);
    out.push_back(Finish("FOOT" + std::to_string(k + 1), b, k == 2 ? 0.8 : 0.55));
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
    out.push_back(Finish("SWING1", b, 0.6));
    Buffer c = Make(0.28);
    Noise(c, 0, 0.28, 600, 3200, 2.5, 1, 0.08, 0.07, 12);
    Noise(c, 0.02, 0.24, 1200, 5200, 4.0, 0.5, 0.06, 0.06, 13);
    out.push_back(Finish("SWING2", c, 0.65));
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
    out.push_back(Finish("BOMB1", b, 0.9));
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
    out.push_back(Finish("WHISTLE", b, 0.55));
  }
  {  // DORA: the gong that opens the battle
    Buffer b = Make(2.6);
    const double partials[6][2] = {{110, 1.0}, {172, 0.7}, {236, 0.5}, {297, 0.45}, {389, 0.3}, {523, 0.2}};
    for (int k = 0; k < 6; ++k) {
      Tone(b, 0, 2.6, partials[k][0] * 1.003, partials[k][0], partials[k][1], 0.004, 0.9 - 0.1 * k);
    }
    Noise(b, 0, 0.3, 1500, 600, 1.5, 0.3, 0.002, 0.08, 60);
    out.push_back(Finish("DORA", b, 0.9));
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
    out.push_back(Finish("SONIC", b, 0.9));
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
