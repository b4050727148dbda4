// The seven music tracks, composed in code and encoded with libvorbisenc.
//
// Each track is a loop: the notes are laid into a circular buffer (a note that
// rings past the end carries on at the start) and the reverb runs over two laps
// so its tail wraps too. The file holds the loop plus two seconds of its start,
// and its loop file names the loop in PCM frames, so playback turns round
// without a seam.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "assetgen.h"
#include "loudness.h"

namespace nimbrel::assetgen {

namespace {

constexpr int kRate = 44100;
constexpr double kTau = 2 * M_PI;

// SoftLead and SoftBass are the gentler lead and bass of the title and finale.
enum Instrument { Lead, Harp, Pad, Bass, Bell, Kick, Snare, Hat, OpenHat, Strings, Pluck, SoftLead, SoftBass };

struct Note {
  double start, length;  // beats
  int midi;
  double velocity;
};

struct Voice {
  Instrument instrument;
  double pan;     // -1 left .. 1 right
  double gain;
  double reverb;  // send level
  std::vector<Note> notes;
};

struct TrackPlan {
  const char* title;
  double bpm;
  int tonic;   // MIDI note of the tonic near middle C
  bool minor;
  int bars;            // the loop of the tracks without drums; the battle tracks are laid out in sections
  int progression[8];  // scale degree of each bar's chord, repeating
  int drums;           // 0 none .. 4 driving
  Instrument lead;
  int arpSteps;        // arpeggio notes per bar (0: none)
  uint32_t seed;
  int contrast[8];     // the battle tracks: the chords of their second theme and breakdown
  int intensity;       // the battle tracks: 0 the normal game, 1..4 the endless stages
};

// By file number: 000 the normal game, 001-004 the endless stages in rising
// intensity (tempo, key, drums, brightness and layers all rise), 005 the title
// and menus, 006 the endless finale.
const TrackPlan kPlans[7] = {
    {"Meadow March", 128, 55, false, 0, {0, 4, 5, 3, 0, 4, 3, 4}, 2, Lead, 8, 100, {5, 3, 0, 4, 5, 1, 3, 4}, 0},
    {"Petals in the Wind", 136, 57, true, 0, {0, 5, 6, 4, 0, 5, 3, 4}, 2, Lead, 8, 101, {3, 6, 2, 5, 3, 6, 4, 4}, 1},
    {"Thorny Path", 144, 59, true, 0, {0, 3, 6, 2, 5, 3, 4, 4}, 3, Lead, 16, 102, {5, 6, 0, 0, 5, 6, 4, 4}, 2},
    {"Twilight Swarm", 152, 61, true, 0, {0, 6, 5, 6, 0, 6, 5, 4}, 3, Lead, 16, 103, {3, 4, 5, 4, 3, 4, 6, 4}, 3},
    {"Last Bloom Standing", 162, 62, true, 0, {0, 0, 5, 5, 3, 3, 4, 4}, 4, Lead, 16, 104, {5, 6, 3, 4, 5, 6, 2, 4}, 4},
    {"Morning Dew", 92, 53, false, 24, {0, 5, 3, 4, 0, 5, 1, 4}, 0, Lead, 8, 105, {}, 0},
    {"Starlit Garden", 80, 50, false, 20, {0, 4, 5, 2, 3, 0, 3, 4}, 0, Strings, 8, 106, {}, 0},
};

int ScaleStep(bool minor, int degree) {
  static const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
  static const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
  const int oct = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
  const int d = degree - oct * 7;
  return 12 * oct + (minor ? kMinor[d] : kMajor[d]);
}

// The triad on a degree; in minor the chord on the fifth is major (raised third).
std::vector<int> Chord(const TrackPlan& s, int degree) {
  std::vector<int> notes = {ScaleStep(s.minor, degree), ScaleStep(s.minor, degree + 2), ScaleStep(s.minor, degree + 4)};
  if (s.minor && degree % 7 == 4) notes[1] += 1;
  return notes;
}

// ---------------------------------------------------------------------------
// Composition.

// The title and the finale: one chord cycle under a melody of eight-bar periods.
std::vector<Voice> Compose(const TrackPlan& s) {
  Rng rng(s.seed);
  Voice lead{s.lead == Lead ? SoftLead : s.lead, 0.1, s.lead == Strings ? 0.5 : 0.42, 0.35, {}};
  Voice counter{Bell, -0.35, 0.22, 0.45, {}};
  Voice arp{Harp, -0.3, 0.26, 0.3, {}};
  Voice pad{s.lead == Strings ? Strings : Pad, 0.0, 0.16, 0.5, {}};
  Voice bass{SoftBass, 0.0, 0.5, 0.1, {}};

  // Melody: an eight-bar period of two-bar ideas (a a' b a''), written once and
  // varied on its repeats.
  static const double kRhythms[][6] = {{1, 1, 1, 1, 0, 0},     {1.5, 0.5, 1, 1, 0, 0}, {2, 1, 1, 0, 0, 0},
                                       {0.5, 0.5, 1, 2, 0, 0}, {1, 0.5, 0.5, 2, 0, 0}, {1, 1, 2, 0, 0, 0},
                                       {0.5, 0.5, 0.5, 0.5, 1, 1}};
  const int nRhythms = sizeof(kRhythms) / sizeof(kRhythms[0]);
  struct Motif {
    std::vector<Note> notes;  // start in beats from the motif start, degree in midi field
  };
  auto makeMotif = [&](int bar0, bool cadence) {
    Motif m;
    int degree = 7 + rng.Int(0, 5);
    for (int b = 0; b < 2; ++b) {
      const int r = rng.Int(0, nRhythms);
      double t = 0;
      const std::vector<int> chord = Chord(s, s.progression[(bar0 + b) % 8]);
      for (int k = 0; k < 6 && kRhythms[r][k] > 0; ++k) {
        const double len = kRhythms[r][k];
        if (k == 0) {
          // strong beat: land on the nearest chord tone
          int best = degree, bestDist = 99;
          for (int cand = degree - 3; cand <= degree + 3; ++cand) {
            const int semis = ((ScaleStep(s.minor, cand) % 12) + 12) % 12;
            for (int c : chord) {
              if (((c % 12) + 12) % 12 == semis && std::abs(cand - degree) < bestDist) {
                best = cand;
                bestDist = std::abs(cand - degree);
              }
            }
          }
          degree = best;
        } else {
          const int steps[6] = {-2, -1, -1, 1, 1, 2};
          degree += steps[rng.Int(0, 6)];
        }
        degree = std::clamp(degree, 4, 14);
        m.notes.push_back({b * 4.0 + t, len, degree, 0.8 + 0.2 * (k == 0)});
        t += len;
      }
    }
    if (cadence) {  // end the period on the tonic, held
      m.notes.erase(std::remove_if(m.notes.begin(), m.notes.end(), [](const Note& n) { return n.start >= 6; }),
                    m.notes.end());
      m.notes.push_back({6, 2, 7, 0.9});
    }
    return m;
  };
  const Motif a = makeMotif(0, false), b = makeMotif(2, false), c = makeMotif(4, false), d = makeMotif(6, true);
  auto vary = [&](const Motif& m, int shift) {
    Motif v = m;
    for (Note& n : v.notes) {
      if (rng.Unit() < 0.3) n.midi += rng.Unit() < 0.5 ? 1 : -1;
      n.midi += shift;
    }
    return v;
  };

  const double beatsPerBar = 4;
  for (int period = 0; period * 8 < s.bars; ++period) {
    const bool high = period % 2 == 1;
    const Motif parts[4] = {a, period == 0 ? b : vary(b, 0), c, d};
    for (int q = 0; q < 4; ++q) {
      const int bar = period * 8 + q * 2;
      if (bar >= s.bars) break;
      for (const Note& n : parts[q].notes) {
        int midi = s.tonic + ScaleStep(s.minor, n.midi) + (high && s.lead != Strings ? 12 : 0);
        // over the major chord on the fifth of a minor key the seventh is raised too
        const int barOfNote = bar + static_cast<int>(n.start / beatsPerBar);
        if (s.minor && s.progression[barOfNote % 8] % 7 == 4 && ((n.midi % 7) + 7) % 7 == 6) midi += 1;
        lead.notes.push_back({bar * beatsPerBar + n.start, n.length * 0.95, midi, n.velocity});
        if (high || s.drums == 0) {
          counter.notes.push_back({bar * beatsPerBar + n.start, n.length, midi + (high ? 0 : 12), n.velocity * 0.7});
        }
      }
    }
  }

  // Harmony, bass and arpeggios, bar by bar.
  for (int bar = 0; bar < s.bars; ++bar) {
    const double t0 = bar * beatsPerBar;
    const int degree = s.progression[bar % 8];
    const std::vector<int> chord = Chord(s, degree);
    for (int k = 0; k < 3; ++k) pad.notes.push_back({t0, beatsPerBar, s.tonic - 12 + chord[k] + 12, 0.7});
    const int root = s.tonic - 24 + chord[0];
    bass.notes.push_back({t0, 2, root, 0.8});
    bass.notes.push_back({t0 + 2, 2, root + (chord[2] - chord[0]), 0.6});
    if (s.arpSteps > 0) {
      const double step = beatsPerBar / s.arpSteps;
      for (int e = 0; e < s.arpSteps; ++e) {
        const int idx = e % 6 < 3 ? e % 6 : 6 - e % 6;  // up and down the chord
        arp.notes.push_back({t0 + e * step, step * 1.5, s.tonic + chord[idx % 3] + (idx >= 3 ? 12 : 0), 0.6 + 0.2 * (e % 2 == 0)});
      }
    }
  }
  std::vector<Voice> parts = {lead, arp, pad, bass};
  if (!counter.notes.empty()) parts.push_back(counter);
  return parts;
}

// The battle tracks are through-composed: an intro, a first theme and its lift,
// a second theme on other chords, a breakdown without drums or bass, a build of
// rising snare and arpeggio, a third theme a whole tone up, the first theme's
// return and a turnaround into the intro. Faster tracks take more sections so
// every loop lasts two minutes or more.
enum class Part { Intro, ThemeA, Lift, ThemeB, Breakdown, Build, ThemeC, Return, LiftB, Outro };

struct Section {
  Part part;
  int bars;
};

std::vector<Section> BattleSections(const TrackPlan& s) {
  std::vector<Section> out = {{Part::Intro, 4},     {Part::ThemeA, 8}, {Part::Lift, 8},   {Part::ThemeB, 8},
                              {Part::Breakdown, 8}, {Part::Build, 4},  {Part::ThemeC, 8}, {Part::Return, 8}};
  int bars = 0;
  for (const Section& x : out) bars += x.bars;
  const double secondsPerBar = 4 * 60.0 / s.bpm;
  const Part extras[2] = {Part::LiftB, Part::ThemeC};
  for (int k = 0; (bars + 4) * secondsPerBar < 125; ++k) {
    out.push_back({extras[k % 2], 8});
    bars += 8;
  }
  out.push_back({Part::Outro, 4});
  return out;
}

int BattleBars(const TrackPlan& s) {
  int bars = 0;
  for (const Section& x : BattleSections(s)) bars += x.bars;
  return bars;
}

// An eight-bar phrase over eight chords: two-bar ideas a a' b and a cadence home,
// each idea landing on a chord tone. `slow` keeps to long notes (the breakdown).
std::vector<Note> Phrase(const TrackPlan& s, const int* chords, Rng& rng, bool slow) {
  static const double kRhythms[][6] = {{1, 1, 1, 1, 0, 0},     {1.5, 0.5, 1, 1, 0, 0}, {2, 1, 1, 0, 0, 0},
                                       {0.5, 0.5, 1, 2, 0, 0}, {1, 0.5, 0.5, 2, 0, 0}, {1, 1, 2, 0, 0, 0},
                                       {0.5, 0.5, 0.5, 0.5, 1, 1}, {0.75, 0.75, 0.5, 1, 1, 0}};
  static const double kSlow[][6] = {{2, 2, 0, 0, 0, 0}, {3, 1, 0, 0, 0, 0}, {4, 0, 0, 0, 0, 0}, {1, 1, 2, 0, 0, 0}};
  auto idea = [&](int bar0) {
    std::vector<Note> notes;
    int degree = 7 + rng.Int(0, 5);
    for (int b = 0; b < 2; ++b) {
      const double* rhythm = slow ? kSlow[rng.Int(0, 4)] : kRhythms[rng.Int(0, 8)];
      const std::vector<int> chord = Chord(s, chords[(bar0 + b) % 8]);
      double t = 0;
      for (int k = 0; k < 6 && rhythm[k] > 0; ++k) {
        if (k == 0) {  // strong beat: the nearest chord tone
          int best = degree, bestDist = 99;
          for (int cand = degree - 3; cand <= degree + 3; ++cand) {
            const int semis = ((ScaleStep(s.minor, cand) % 12) + 12) % 12;
            for (int c : chord) {
              if (((c % 12) + 12) % 12 == semis && std::abs(cand - degree) < bestDist) {
                best = cand;
                bestDist = std::abs(cand - degree);
              }
            }
          }
          degree = best;
        } else {
          const int steps[7] = {-2, -1, -1, 1, 1, 2, 3};
          degree += steps[rng.Int(0, 7)];
        }
        degree = std::clamp(degree, 4, 14);
        notes.push_back({b * 4.0 + t, rhythm[k], degree, 0.8 + 0.2 * (k == 0)});
        t += rhythm[k];
      }
    }
    return notes;
  };
  std::vector<Note> a = idea(0), b = idea(4), out;  // in beats from the phrase start
  std::vector<Note> a2 = a;
  for (Note& n : a2) {
    if (rng.Unit() < 0.4) n.midi += rng.Unit() < 0.5 ? 1 : -1;
  }
  const std::vector<Note>* parts[4] = {&a, &a2, &b, &a};
  for (int q = 0; q < 4; ++q) {
    for (const Note& n : *parts[q]) {
      if (q == 3 && n.start >= 4) continue;  // the cadence
      out.push_back({q * 8.0 + n.start, n.length, n.midi, n.velocity});
    }
  }
  out.push_back({28, 4, 7, 0.9});
  return out;
}

std::vector<Voice> ComposeBattle(const TrackPlan& s) {
  Rng rng(s.seed);
  const int lift = s.intensity;
  Voice lead{s.lead, 0.1, 0.46, 0.3, {}};
  Voice counter{Bell, -0.35, 0.2 + 0.02 * lift, 0.45, {}};
  Voice arp{s.drums >= 3 ? Pluck : Harp, -0.3, 0.24, 0.3, {}};
  Voice pad{Pad, 0.0, 0.15, 0.5, {}};
  Voice bass{Bass, 0.0, 0.34, 0.08, {}};
  // the busier the drums, the lighter each kick
  Voice kick{Kick, 0.0, 0.5 - 0.04 * lift, 0.04, {}}, snare{Snare, 0.1, 0.36, 0.2, {}},
      hat{Hat, 0.35, 0.12 + 0.03 * lift, 0.1, {}},
      open{OpenHat, 0.35, 0.1 + 0.01 * lift, 0.15, {}};

  const std::vector<Note> themeA = Phrase(s, s.progression, rng, false);
  const std::vector<Note> themeB = Phrase(s, s.contrast, rng, false);
  const std::vector<Note> themeC = Phrase(s, s.progression, rng, false);
  const std::vector<Note> hymn = Phrase(s, s.contrast, rng, true);

  const double beatsPerBar = 4;
  int bar0 = 0;
  for (const Section& sec : BattleSections(s)) {
    const bool contrastChords = sec.part == Part::ThemeB || sec.part == Part::Breakdown || sec.part == Part::LiftB;
    const int* chords = contrastChords ? s.contrast : s.progression;
    const int key = s.tonic + (sec.part == Part::ThemeC ? 2 : 0);
    const int chordOffset = sec.part == Part::Build || sec.part == Part::Outro ? 4 : 0;
    const std::vector<Note>* theme = nullptr;
    bool high = false, withCounter = lift >= 3;
    switch (sec.part) {
      case Part::ThemeA: theme = &themeA; break;
      case Part::Lift: theme = &themeA; high = true; withCounter = true; break;
      case Part::ThemeB: theme = &themeB; withCounter = lift >= 2; break;
      case Part::LiftB: theme = &themeB; high = true; withCounter = true; break;
      case Part::ThemeC: theme = &themeC; withCounter = lift >= 1; break;
      case Part::Return: theme = &themeA; high = lift >= 2; withCounter = true; break;
      default: break;
    }
    const double t0 = bar0 * beatsPerBar;
    // the melody: the lead, doubled by the bell where the section lifts
    if (theme) {
      for (const Note& n : *theme) {
        if (n.start >= sec.bars * beatsPerBar) break;
        const int barOfNote = static_cast<int>(n.start / beatsPerBar);
        int midi = key + ScaleStep(s.minor, n.midi) + (high ? 12 : 0);
        if (s.minor && chords[barOfNote % 8] % 7 == 4 && ((n.midi % 7) + 7) % 7 == 6) midi += 1;
        lead.notes.push_back({t0 + n.start, n.length * 0.92, midi, n.velocity});
        if (withCounter) counter.notes.push_back({t0 + n.start, n.length, midi + (high ? 0 : 12), n.velocity * 0.6});
      }
    }
    if (sec.part == Part::Breakdown) {  // the hymn on the bell alone, high and soft
      for (const Note& n : hymn) {
        const int midi = key + 12 + ScaleStep(s.minor, n.midi);
        counter.notes.push_back({t0 + n.start, n.length, midi, n.velocity * 0.8});
      }
    }
    if (sec.part == Part::Outro) lead.notes.push_back({t0, 8, key + ScaleStep(s.minor, 7) + 12, 0.7});

    for (int b = 0; b < sec.bars; ++b) {
      const int bar = bar0 + b;
      const double tb = bar * beatsPerBar;
      const std::vector<int> chord = Chord(s, chords[(b + chordOffset) % 8]);
      const double padVelocity = sec.part == Part::Breakdown ? 0.9 : sec.part == Part::Intro ? 0.8 : 0.6;
      for (int k = 0; k < 3; ++k) pad.notes.push_back({tb, beatsPerBar, key + chord[k], padVelocity});

      // bass: none in the intro and breakdown, an octave above the old floor
      const int root = key - 12 + chord[0];
      const bool withBass = sec.part != Part::Intro && sec.part != Part::Breakdown;
      if (withBass) {
        if (s.drums <= 2) {
          for (int q = 0; q < 4; ++q) bass.notes.push_back({tb + q, 0.8, q % 2 ? root + 7 : root, 0.8});
        } else {
          for (int e = 0; e < 8; ++e)
            bass.notes.push_back({tb + e * 0.5, 0.4, e % 4 == 3 ? root + 12 : root, 0.7 + 0.1 * (e % 2 == 0)});
        }
      }
      // arpeggio: doubles its speed through the build
      int steps = s.arpSteps;
      if (sec.part == Part::Build) steps = b < 2 ? 8 : 16;
      if (sec.part == Part::Breakdown) steps = 4;
      // climbs an octave into the drop
      const int lift8 = sec.part == Part::Build ? b / 2 : 0;
      for (int e = 0; e < steps; ++e) {
        const double step = beatsPerBar / steps;
        const int idx = e % 6 < 3 ? e % 6 : 6 - e % 6;
        arp.notes.push_back({tb + e * step, step * 1.5, key + chord[idx % 3] + (idx >= 3 ? 12 : 0) + 12 * lift8,
                             0.6 + 0.2 * (e % 2 == 0)});
      }

      // drums by sixteenths
      const bool fill = b == sec.bars - 1 && sec.part != Part::Build && sec.part != Part::Breakdown;
      for (int st = 0; st < 16; ++st) {
        const double t = tb + st * 0.25;
        bool k = false, sn = false, h = false;
        double snareVelocity = 0.9;
        switch (sec.part) {
          case Part::Intro:
          case Part::Outro:
            h = st % 4 == 2 || (b == sec.bars - 1 && st % 2 == 0);
            k = sec.part == Part::Outro && st == 0;
            break;
          case Part::Breakdown:
            h = b % 2 == 1 && st % 8 == 4;
            break;
          case Part::Build:
            k = st % 4 == 0;
            sn = b < 2 ? st % 4 == 0 : b == 2 ? st % 2 == 0 : true;
            snareVelocity = 0.3 + 0.6 * (b * 16 + st) / 64.0;
            h = st % 2 == 0;
            break;
          default: {
            const int level = std::min(4, s.drums + (sec.part == Part::Lift || sec.part == Part::LiftB));
            switch (level) {
              case 1: k = st == 0 || st == 8; h = st % 4 == 2; break;
              case 2: k = st == 0 || st == 8 || st == 10; sn = st == 4 || st == 12; h = st % 2 == 0; break;
              case 3: k = st == 0 || st == 6 || st == 8 || st == 11; sn = st == 4 || st == 12; h = true; break;
              default: k = st % 4 == 0 || st == 14; sn = st == 4 || st == 12 || st == 15; h = true; break;
            }
            if (sec.part == Part::ThemeB) k = k && st != 6 && st != 14;  // a lighter step under the second theme
            break;
          }
        }
        if (fill && st >= 12) {
          sn = true;
          snareVelocity = 0.5 + 0.12 * (st - 12);
        }
        if (k) kick.notes.push_back({t, 0.5, 36, 1.0});
        if (sn) snare.notes.push_back({t, 0.5, 38, snareVelocity});
        if (h) hat.notes.push_back({t, 0.1, 42, st % 4 == 0 ? 0.8 : 0.5});
      }
      if (b % 8 == 0 && s.drums + lift >= 4 && sec.part != Part::Breakdown && sec.part != Part::Intro)
        open.notes.push_back({tb, 2, 46, 1.0});
    }
    bar0 += sec.bars;
  }
  std::vector<Voice> parts = {lead, arp, pad, bass, counter};
  for (Voice* p : {&kick, &snare, &hat, &open}) {
    if (!p->notes.empty()) parts.push_back(*p);
  }
  return parts;
}

// ---------------------------------------------------------------------------
// Synthesis into a circular stereo buffer.

struct Loop {
  std::vector<float> left, right, sendL, sendR;
  size_t size;
  explicit Loop(size_t n) : left(n), right(n), sendL(n), sendR(n), size(n) {}
  // l and r are the pan gains of the part.
  void Add(size_t i, double v, double l, double r, double send) {
    const size_t k = i < size ? i : i % size;
    left[k] += static_cast<float>(v * l);
    right[k] += static_cast<float>(v * r);
    sendL[k] += static_cast<float>(v * l * send);
    sendR[k] += static_cast<float>(v * r * send);
  }
};

// A sine table with linear interpolation: the pads and strings call it tens of
// millions of times per track.
class SineTable {
 public:
  SineTable() {
    for (int i = 0; i <= kSize; ++i) table_[i] = std::sin(kTau * i / kSize);
  }
  double operator()(double phase) const {
    double x = phase * (kSize / kTau);
    x -= std::floor(x / kSize) * kSize;
    const int i = static_cast<int>(x);
    const double f = x - i;
    return table_[i] + (table_[i + 1] - table_[i]) * f;
  }

 private:
  static constexpr int kSize = 8192;
  double table_[kSize + 1];
};
const SineTable& Sine() {
  static const SineTable table;
  return table;
}

// One period of a fixed mix of harmonics, looked up like the sine: a note of a
// pad or a string section costs one lookup per oscillator instead of one per
// harmonic.
class HarmonicTable {
 public:
  explicit HarmonicTable(const std::vector<double>& amplitudes) {
    for (int i = 0; i <= kSize; ++i) {
      double v = 0;
      for (size_t h = 0; h < amplitudes.size(); ++h) v += amplitudes[h] * std::sin(kTau * double(h + 1) * i / kSize);
      table_[i] = v;
    }
  }
  double operator()(double phase) const {
    double x = phase * (kSize / kTau);
    x -= std::floor(x / kSize) * kSize;
    const int i = static_cast<int>(x);
    return table_[i] + (table_[i + 1] - table_[i]) * (x - i);
  }

 private:
  static constexpr int kSize = 4096;
  double table_[kSize + 1];
};
const HarmonicTable& PadWave() {  // harmonic h at 1 / (0.8 h^2 + 0.2)
  static const HarmonicTable table({1.0, 1 / 3.4, 1 / 7.4, 1 / 13.0});
  return table;
}
const HarmonicTable& StringWave() {  // harmonic h at 1 / 1.3 h
  static const HarmonicTable table({1 / 1.3, 1 / 2.6, 1 / 3.9, 1 / 5.2});
  return table;
}
const HarmonicTable& LeadWave() {  // a bright reed: the upper harmonics kept up
  static const HarmonicTable table({1.0, 0.5, 0.34, 0.22, 0.16, 0.1, 0.07});
  return table;
}

double MidiHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

void RenderNote(Loop& out, const Voice& part, const Note& n, double secondsPerBeat, uint32_t seed) {
  const size_t start = static_cast<size_t>(n.start * secondsPerBeat * kRate);
  const double len = n.length * secondsPerBeat;
  const double f = MidiHz(n.midi), amp = part.gain * n.velocity;
  Rng rng(seed);
  const SineTable& sine = Sine();
  const double panL = std::cos((part.pan + 1) * M_PI / 4), panR = std::sin((part.pan + 1) * M_PI / 4);
  auto emit = [&](size_t i, double v) { out.Add(start + i, v * amp, panL, panR, part.reverb); };
  switch (part.instrument) {
    case Lead: {
      // two reeds a few cents apart, the upper harmonics held up: it sings over the drums
      const double release = 0.12, total = len + release;
      const HarmonicTable& wave = LeadWave();
      double phase = 0, phase2 = 0;
      for (size_t i = 0; i < static_cast<size_t>(total * kRate); ++i) {
        const double t = double(i) / kRate;
        const double vib = t > 0.15 ? 1 + 0.005 * sine(kTau * 5.5 * t) * std::min(1.0, (t - 0.15) * 4) : 1;
        phase += kTau * f * vib / kRate;
        phase2 += kTau * f * 1.003 * vib / kRate;
        double e = std::min(1.0, t / 0.02) * (0.8 + 0.2 * std::exp(-t * 6));
        if (t > len) e *= std::max(0.0, 1 - (t - len) / release);
        emit(i, e * (wave(phase) + 0.5 * wave(phase2)) * 0.42);
      }
      break;
    }
    case SoftLead: {
      const double release = 0.12, total = len + release;
      double phase = 0;
      for (size_t i = 0; i < static_cast<size_t>(total * kRate); ++i) {
        const double t = double(i) / kRate;
        const double vib = t > 0.15 ? 1 + 0.005 * sine(kTau * 5.5 * t) * std::min(1.0, (t - 0.15) * 4) : 1;
        phase += kTau * f * vib / kRate;
        double e = std::min(1.0, t / 0.03) * (0.85 + 0.15 * std::exp(-t * 6));
        if (t > len) e *= std::max(0.0, 1 - (t - len) / release);
        emit(i, e * (sine(phase) + 0.3 * sine(2 * phase) + 0.12 * sine(3 * phase)) * 0.7);
      }
      break;
    }
    case SoftBass: {
      const double release = 0.05, total = len + release;
      double phase = 0;
      for (size_t i = 0; i < static_cast<size_t>(total * kRate); ++i) {
        const double t = double(i) / kRate;
        phase += kTau * f / kRate;
        double e = std::min(1.0, t / 0.005) * (0.55 + 0.45 * std::exp(-t * 5));
        if (t > len) e *= std::max(0.0, 1 - (t - len) / release);
        emit(i, e * (sine(phase) + sine(3 * phase) / 9 + 0.25 * sine(2 * phase)) * 0.9);
      }
      break;
    }
    case Strings: {
      const double release = 0.5, total = len + release;
      double p1 = 0, p2 = 0, p3 = 0;
      for (size_t i = 0; i < static_cast<size_t>(total * kRate); ++i) {
        const double t = double(i) / kRate;
        const double vib = 1 + 0.004 * sine(kTau * 5 * t);
        p1 += kTau * f * vib / kRate;
        p2 += kTau * f * 1.004 * vib / kRate;
        p3 += kTau * f * 0.996 * vib / kRate;
        double e = std::min(1.0, t / 0.25);
        if (t > len) e *= std::max(0.0, 1 - (t - len) / release);
        const HarmonicTable& wave = StringWave();
        emit(i, e * (wave(p1) + wave(p2) + wave(p3)) * 0.22);
      }
      break;
    }
    case Pad: {
      const double release = 0.6, total = len + release;
      double p1 = 0, p2 = 0;
      for (size_t i = 0; i < static_cast<size_t>(total * kRate); ++i) {
        const double t = double(i) / kRate;
        p1 += kTau * f * 1.003 / kRate;
        p2 += kTau * f * 0.997 / kRate;
        double e = std::min(1.0, t / 0.4);
        if (t > len) e *= std::max(0.0, 1 - (t - len) / release);
        const HarmonicTable& wave = PadWave();
        emit(i, e * (wave(p1) + wave(p2)) * 0.3);
      }
      break;
    }
    case Harp:
    case Pluck: {
      // Karplus-Strong: a burst of noise circulating in a delay line one period long.
      const size_t period = std::max<size_t>(2, static_cast<size_t>(kRate / f));
      std::vector<double> line(period);
      for (double& v : line) v = rng.Range(-1, 1);
      if (part.instrument == Harp) {  // a softer pluck: pre-smooth the burst
        for (int pass = 0; pass < 2; ++pass) {
          for (size_t k = 1; k < period; ++k) line[k] = 0.5 * (line[k] + line[k - 1]);
        }
      }
      const double decay = part.instrument == Harp ? 0.996 : 0.992;
      // the pluck has died away 40 dB within a second; the harp rings longer
      const size_t total = static_cast<size_t>(std::min(len + (part.instrument == Harp ? 1.2 : 0.7), 2.5) * kRate);
      size_t pos = 0;
      for (size_t i = 0; i < total; ++i) {
        const size_t next = (pos + 1) % period;
        const double v = line[pos];
        line[pos] = decay * 0.5 * (line[pos] + line[next]);
        pos = next;
        const double e = std::min(1.0, i / 40.0) * (i > total - 2000 ? (total - i) / 2000.0 : 1.0);
        emit(i, v * e * 0.8);
      }
      break;
    }
    case Bass: {
      const double release = 0.05, total = len + release;
      double phase = 0;
      for (size_t i = 0; i < static_cast<size_t>(total * kRate); ++i) {
        const double t = double(i) / kRate;
        phase += kTau * f / kRate;
        double e = std::min(1.0, t / 0.005) * (0.55 + 0.45 * std::exp(-t * 5));
        if (t > len) e *= std::max(0.0, 1 - (t - len) / release);
        // the fundamental kept modest and the second and third harmonics up: it
        // reads as a line without filling the low end
        emit(i, e * (0.7 * sine(phase) + 0.45 * sine(2 * phase) + 0.25 * sine(3 * phase) + 0.1 * sine(4 * phase)) * 0.9);
      }
      break;
    }
    case Bell: {
      const size_t total = static_cast<size_t>(std::min(len + 1.0, 2.5) * kRate);
      for (size_t i = 0; i < total; ++i) {
        const double t = double(i) / kRate, e = std::exp(-t * 2.8) * std::min(1.0, t / 0.002);
        const double m = 1.5 * e * sine(kTau * f * 3.5 * t);
        emit(i, e * sine(kTau * f * t + m) * 0.6);
      }
      break;
    }
    case Kick: {
      double phase = 0;
      for (size_t i = 0; i < static_cast<size_t>(0.25 * kRate); ++i) {
        const double t = double(i) / kRate;
        phase += kTau * (50 + 120 * std::exp(-t * 35)) / kRate;
        // a short body and a click on top
        emit(i, (sine(phase) * std::exp(-t * 18) + 0.25 * sine(kTau * 1800 * t) * std::exp(-t * 300)) * 1.1);
      }
      break;
    }
    case Snare: {
      double low = 0, band = 0;
      for (size_t i = 0; i < static_cast<size_t>(0.22 * kRate); ++i) {
        const double t = double(i) / kRate;
        const double x = rng.Range(-1, 1), fc = 2 * sine(M_PI * 1900.0 / kRate);
        low += fc * band;
        const double high = x - low - band * 0.8;
        band += fc * high;
        emit(i, (0.8 * (high * 0.5 + band) * std::exp(-t * 18) + 0.5 * sine(kTau * 190 * t) * std::exp(-t * 30)));
      }
      break;
    }
    case Hat:
    case OpenHat: {
      const double tail = part.instrument == Hat ? 45 : 8;
      double prev = 0;
      for (size_t i = 0; i < static_cast<size_t>((part.instrument == Hat ? 0.08 : 0.5) * kRate); ++i) {
        const double t = double(i) / kRate, x = rng.Range(-1, 1);
        const double high = x - prev;
        prev = x;
        emit(i, high * std::exp(-t * tail) * 0.5);
      }
      break;
    }
  }
}

// A small Schroeder reverb over the send, run for two laps so its tail wraps.
void AddReverb(Loop& loop, double wet) {
  const int combs[4] = {1557, 1617, 1491, 1422}, allpass[2] = {225, 556};
  for (int ch = 0; ch < 2; ++ch) {
    std::vector<float>& send = ch == 0 ? loop.sendL : loop.sendR;
    std::vector<float>& dest = ch == 0 ? loop.left : loop.right;
    std::vector<std::vector<double>> cb(4), ab(2);
    for (int k = 0; k < 4; ++k) cb[k].assign(combs[k] + ch * 23, 0.0);
    for (int k = 0; k < 2; ++k) ab[k].assign(allpass[k] + ch * 7, 0.0);
    std::vector<size_t> cp(4, 0), ap(2, 0);
    std::vector<double> damp(4, 0.0);
    for (int lap = 0; lap < 2; ++lap) {
      for (size_t i = 0; i < loop.size; ++i) {
        const double x = send[i];
        double y = 0;
        for (int k = 0; k < 4; ++k) {
          const double out = cb[k][cp[k]];
          damp[k] = out * 0.7 + damp[k] * 0.3;
          cb[k][cp[k]] = x + damp[k] * 0.84;
          if (++cp[k] == cb[k].size()) cp[k] = 0;
          y += out;
        }
        for (int k = 0; k < 2; ++k) {
          const double buf = ab[k][ap[k]];
          const double out = -y + buf;
          ab[k][ap[k]] = y + buf * 0.5;
          if (++ap[k] == ab[k].size()) ap[k] = 0;
          y = out;
        }
        if (lap == 1) dest[i] += static_cast<float>(y * wet * 0.25);
      }
    }
  }
}

std::vector<uint8_t> EncodeVorbis(const std::vector<float>& left, const std::vector<float>& right, int serial,
                                  const char* title) {
  std::vector<uint8_t> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 2, kRate, 0.35f) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", title);
  vorbis_comment_add_tag(&vc, "ARTIST", "Nimbrel");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);  // a fixed serial keeps the bytes reproducible
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  auto append = [&](const ogg_page& p) {
    out.insert(out.end(), p.header, p.header + p.header_len);
    out.insert(out.end(), p.body, p.body + p.body_len);
  };
  while (ogg_stream_flush(&os, &page) != 0) append(page);
  const size_t total = left.size();
  size_t at = 0;
  bool done = false;
  while (!done) {
    const size_t n = std::min<size_t>(1024, total - at);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      std::copy(left.begin() + at, left.begin() + at + n, buffer[0]);
      std::copy(right.begin() + at, right.begin() + at + n, buffer[1]);
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      at += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) {
          append(page);
          if (ogg_page_eos(&page)) done = true;
        }
      }
    }
    if (n == 0) done = true;
  }
  while (ogg_stream_flush(&os, &page) != 0) append(page);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace

// Mastering: one gain to the common loudness, then a soft knee that only the
// rare peaks reach, held below the ceiling. The knee takes a little loudness
// off, so the gain is found again after it.
constexpr double kTrackLoudness = -16.0;  // LUFS
constexpr double kKnee = 0.6, kCeiling = 0.8;  // -1.9 dBFS: the decoded file stays under -1 dBFS

float Limit(double v) {
  const double a = std::fabs(v);
  if (a <= kKnee) return static_cast<float>(v);
  const double room = kCeiling - kKnee;
  return static_cast<float>(std::copysign(kKnee + room * std::tanh((a - kKnee) / room), v));
}

AssetList MakeMusicTrack(int track) {
  // File numbers: 000 normal game, 001-004 endless by day, 005 title, 006 finale.
  const TrackPlan& spec = kPlans[track];
  const double secondsPerBeat = 60.0 / spec.bpm;
  const bool battle = spec.drums > 0;
  const int bars = battle ? BattleBars(spec) : spec.bars;
  const size_t loopFrames = static_cast<size_t>(std::llround(bars * 4 * secondsPerBeat * kRate));
  Loop loop(loopFrames);
  const std::vector<Voice> parts = battle ? ComposeBattle(spec) : Compose(spec);
  uint32_t seed = spec.seed * 7919u;
  for (const Voice& part : parts) {
    for (const Note& note : part.notes) RenderNote(loop, part, note, secondsPerBeat, ++seed);
  }
  AddReverb(loop, spec.drums == 0 ? 1.0 : 0.7);

  std::vector<float> left(loop.left.begin(), loop.left.begin() + loopFrames),
      right(loop.right.begin(), loop.right.begin() + loopFrames);
  double gain = 1;
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<float> l(loopFrames), r(loopFrames);
    for (size_t i = 0; i < loopFrames; ++i) {
      l[i] = Limit(left[i] * gain);
      r[i] = Limit(right[i] * gain);
    }
    gain *= std::pow(10.0, (kTrackLoudness - IntegratedLoudness({&l, &r}, kRate)) / 20);
  }
  const size_t tail = 2 * kRate;
  left.resize(loopFrames + tail);
  right.resize(loopFrames + tail);
  for (size_t i = loopFrames + tail; i-- > 0;) {
    left[i] = Limit(left[i % loopFrames] * gain);
    right[i] = Limit(right[i % loopFrames] * gain);
  }
  char name[32];
  std::snprintf(name, sizeof name, "BGM/%03d.OGG", track);
  AssetList out;
  out.push_back({name, EncodeVorbis(left, right, 0x4E420000 + track, spec.title)});
  char sli[96];
  std::snprintf(sli, sizeof sli, "LoopStart=0\r\nLoopLength=%zu\r\n", loopFrames);
  const std::string text = sli;
  out.push_back({std::string(name) + ".sli", std::vector<uint8_t>(text.begin(), text.end())});
  return out;
}

}  // namespace nimbrel::assetgen
