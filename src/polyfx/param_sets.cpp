// The ring, disc, trail and lens parameter sets the heroine's effects, the
// enemies' frame effects and the hit effects start. Rows read like their
// columns: radii start to end, timing delay / fade-in / hold / fade-out.
#include <array>

#include "common/math.h"
#include "polyfx/polyfx.h"
#include "render/texture.h"

namespace nimbrel {

namespace {

struct RingRow {
  uint32_t flags;
  uint8_t segments;
  float rotX, rotY, rotZ;
  float inner0, inner1;
  float outer0, outer1;
  uint32_t innerColor, outerColor;
  float refraction;
  int32_t delay, fadeIn, hold, fadeOut;
  uint8_t repeat;
};

// Every ring is additive. R3's inner colour comes from its caller (the tail
// colour of its trails) and R14's from the heroine's height.
constexpr std::array<RingRow, kRingSetCount> kRingRows{{
    // flags  seg rotation x y z  inner       outer         innerColor  outerColor  refr   timing          rep
    {0x10000, 24, 0,   0, 0,  2,    3,     2.5f,  3,     0x00FF8040, 0xFFFFFFFF, 1.02f, 0,  0,  8,  12, 1},  // R1
    {0x30000, 24, 0,   0, 0,  1,    2,     1.5f,  2,     0x00FF8040, 0xFFFFFFFF, 1.02f, 0,  0,  8,  12, 1},  // R2
    {0x10001, 24, 15,  0, 15, 0,    0,     3,     4,     0x00000000, 0x80FFFFFF, 1.02f, 0,  0,  10, 10, 1},  // R3
    {0x30000, 24, 0,   0, 0,  2.5f, 3.5f,  3,     3.5f,  0x00FF8040, 0xFFFFFFFF, 1.02f, 0,  0,  8,  12, 1},  // R4
    {0x00001, 16, 0,   0, 0,  0,    0,     3,     3.5f,  0x40C0FFC0, 0x0080FF80, 1.02f, 0,  0,  10, 30, 1},  // R5
    {0x10001, 24, 0,   0, 0,  0.5f, 4,     1,     4.5f,  0x80C0FFC0, 0x0080FF80, 1.02f, 10, 0,  10, 10, 1},  // R6
    {0x10000, 24, 0,   0, 0,  0.5f, 1.2f,  1,     1.2f,  0x0020D0FF, 0xFF80C0FF, 0.98f, 0,  0,  8,  12, 1},  // R7
    {0x20000, 24, 0,   0, 0,  5,    0,     6,     0,     0xFFFFFFFF, 0x00FF0000, 1.05f, 21, 0,  10, 0,  1},  // R8
    {0x30000, 24, 0,   0, 0,  4,    6.5f,  6,     6.5f,  0xFFFFFFFF, 0x40FF8020, 1.05f, 0,  0,  20, 10, 2},  // R9
    {0x20000, 24, 0,   0, 0,  1,    11,    2,     12,    0x00FF4010, 0xFFFF8020, 0.98f, 20, 0,  10, 0,  1},  // R10
    {0x10001, 32, 0,   0, 15, 4,    8,     6,     8,     0xFFC020FF, 0x0020FF80, 0.98f, 20, 20, 20, 20, 2},  // R11
    {0x30000, 24, 0,   0, 0,  2,    3,     4,     5,     0x00FF4020, 0xFFFFC080, 0.98f, 20, 20, 20, 40, 1},  // R12
    {0x30000, 24, 0,   0, 0,  4,    5,     6,     7,     0xFFFFC080, 0x00FF4020, 0.98f, 20, 20, 20, 40, 1},  // R13
    {0x00001, 16, 0,   0, 0,  0,    0,     10,    10,    0x00FFC080, 0x00FF4020, 1.05f, 0,  40, 40, 40, 1},  // R14
    {0x10000, 24, 0,   0, 0,  1,    1.5f,  1.3f,  1.5f,  0x0020D0FF, 0xFF80C0FF, 0.98f, 0,  0,  8,  12, 1},  // R15
    {0x10000, 24, -15, 0, 75, 1.5f, 3,     2,     3,     0x0020D0FF, 0xFF80C0FF, 0.98f, 0,  0,  8,  12, 1},  // R16
    {0x10000, 16, -15, 0, 75, 0,    0,     3,     3,     0xFF80C0FF, 0x0020D0FF, 0.98f, 0,  0,  10, 16, 1},  // R17
    {0x10001, 24, 0,   0, 0,  0.8f, 1.2f,  1,     1.2f,  0x00FFFFFF, 0x80FFFFFF, 0.98f, 0,  0,  6,  8,  1},  // R18
    {0x20000, 24, 0,   0, 0,  0.5f, 3.5f,  1,     3.5f,  0xFF20C0FF, 0x000080FF, 0.98f, 4,  0,  4,  4,  1},  // R19
    {0x20000, 24, 0,   0, 0,  1.5f, 1.75f, 1.55f, 1.75f, 0x008080FF, 0xC0D0D0FF, 0.98f, 0,  0,  4,  16, 1},  // R20
    {0x20000, 24, 0,   0, 0,  0.5f, 1.6f,  1.6f,  1.6f,  0x002020FF, 0xFF8080FF, 0.98f, 0,  0,  1,  4,  1},  // R21
}};

struct DiscRow {
  uint32_t flags;
  uint8_t blend;
  float radius0, radius1;
  uint32_t centerColor, rimColor;
  float refraction;
  int32_t delay, fadeIn, hold, fadeOut;
  uint8_t repeat;
};

constexpr std::array<DiscRow, kDiscSetCount> kDiscRows{{
    // flags  blend radius  centerColor rimColor    refr   timing          rep
    {0x10000, 16, 8,  8,  0xC0FFFFFF, 0x20FFFFFF, 1.05f, 0,  0,  20, 10, 1},  // D1
    {0x10000, 16, 15, 15, 0xE0FFFFFF, 0xC0000000, 1.05f, 0,  0,  31, 0,  1},  // D2
    {0x10000, 1,  3,  4,  0x80FFFFFF, 0x00FFFFFF, 0.98f, 11, 10, 40, 40, 1},  // D3
    {0x10000, 1,  8,  8,  0xFFFF8020, 0x00FF4010, 1.05f, 0,  0,  4,  10, 2},  // D4
    {0x10000, 1,  14, 14, 0xFFFF8020, 0x00FF4010, 1.05f, 0,  0,  60, 30, 1},  // D5
    {0x00000, 16, 15, 15, 0x00000000, 0xFF000000, 1.05f, 0,  0,  30, 30, 1},  // D6
    {0x00000, 1,  3,  0,  0xFF20C0FF, 0x000080FF, 1.05f, 0,  0,  6,  6,  1},  // D7
}};

struct TrailRow {
  uint32_t flags;
  uint8_t points;
  int32_t substeps;
  float rotX, rotY, rotZ;
  float radius0, radius1;
  float spread, sweep;
  float width0, width1;
  uint32_t headColor, tailColor;
  int32_t delay, fadeIn, hold, fadeOut;
  uint8_t repeat;
};

// Every trail is additive and samples EFFECT02. T1's and T2's tail colours are
// drawn by their caller; T13's rotation is drawn when it starts.
constexpr std::array<TrailRow, kTrailSetCount> kTrailRows{{
    // flags   pts sub rotation x y z radius      spread sweep width         headColor   tailColor   timing         rep
    {0x200000, 20, 1, 45,  0, 45, 1,    1.5f, 1,    16,  0,     0.5f,  0xC0FFFFFF, 0x00000000, 0,  0, 5,  25, 2},  // T1
    {0x200000, 8,  1, 15,  0, 15, 1,    1.5f, 1.5f, 16,  0,     0.25f, 0xC0FFFFFF, 0x00000000, 0,  0, 5,  20, 2},  // T2
    {0x200000, 16, 1, 0,   0, 0,  0.5f, 4,    0,    12,  0,     0.25f, 0xFFFFC0C0, 0x00FF0000, 0,  0, 10, 30, 1},  // T4
    {0x200000, 16, 1, 0,   0, 0,  0.5f, 4,    0,    12,  0,     0.25f, 0xFFC0FFC0, 0x0000FF00, 2,  0, 10, 30, 1},  // T5
    {0x200000, 16, 1, 0,   0, 0,  0.5f, 4,    0,    12,  0,     0.25f, 0xFFC0C0FF, 0x000000FF, 4,  0, 10, 30, 1},  // T6
    {0x200000, 16, 1, 0,   0, 0,  0.5f, 4,    0,    12,  0,     0.25f, 0xFFFFFFC0, 0x00FFFF00, 6,  0, 10, 30, 1},  // T7
    {0x200000, 16, 1, 0,   0, 0,  0.5f, 4,    0,    12,  0,     0.25f, 0xFFC0FFFF, 0x0000FFFF, 8,  0, 10, 30, 1},  // T8
    {0x200000, 30, 1, -45, 0, 0,  4,    0,    0.3f, 10,  0,     0.12f, 0xC0FFC0C0, 0x00FF0000, 0,  0, 30, 0,  1},  // T9
    {0x200000, 30, 1, 90,  0, 0,  1,    1.2f, 0,    12,  0.01f, 0.15f, 0xFFFFC0C0, 0x00FF0000, 0,  0, 30, 0,  1},  // T11
    {0x060000, 15, 1, 0,   0, 0,  2,    6,    0,    16,  0,     0.8f,  0xFFFFC080, 0x00FF4020, 40, 0, 30, 20, 2},  // T13
    {0x000008, 31, 3, 90,  0, 0,  0.8f, 0.8f, 1.2f, -40, 0,     0.3f,  0xC0FFFF40, 0x0040FF40, 0,  0, 8,  8,  1},  // T15
    {0x000008, 31, 2, 90,  0, 0,  0.8f, 0.8f, 2,    40,  0,     0.3f,  0xC0FFFF40, 0x0040FF40, 0,  0, 8,  8,  1},  // T16
}};

// The colour cycle of the bomber charge's arms, head to tail.
struct CycleColors {
  uint32_t head10, tail10;  // T10
  uint32_t head12, tail12;  // T12
};
constexpr std::array<CycleColors, 5> kTrailColorCycle{{
    {0xC0C0FFC0, 0x0000FF00, 0xFFC0FFC0, 0xFF00FF00},  // green
    {0xC0C0C0FF, 0x000000FF, 0xFFC0C0FF, 0xFF0000FF},  // blue
    {0xC0FFFFC0, 0x00FFFF00, 0xFFFFFFC0, 0xFFFFFF00},  // yellow
    {0xC0C0FFFF, 0x0000FFFF, 0xFFC0FFFF, 0xFF00FFFF},  // cyan
    {0xC0FFC0C0, 0x00FF0000, 0xFFFFC0C0, 0xFFFF0000},  // red
}};

// Tail colours of the hit trails by the drawn value, in steps of 100.
constexpr std::array<uint32_t, 6> kTailColorsT1{0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFF00, 0x00FF00FF, 0x0000FFFF};
constexpr std::array<uint32_t, 5> kTailColorsT2{0x00FF0000, 0x0000FF00, 0x00FFFF00, 0x00FF00FF, 0x0000FFFF};

const Texture* TrailTexture() { return effectImages[1]; }  // EFFECT02

}  // namespace

RingParams RingSetParams(RingSet set, const Vec3& position) {
  const RingRow& r = kRingRows[static_cast<size_t>(set)];
  return RingParams{r.flags, 1, ScreenTexture, r.segments, position, r.rotX, r.rotY, r.rotZ,
                    r.inner0, r.outer0, r.inner1, r.outer1, r.innerColor, r.outerColor, r.refraction,
                    r.delay, r.fadeIn, r.hold, r.fadeOut, r.repeat};
}

DiscParams DiscSetParams(DiscSet set, const Vec3& position) {
  const DiscRow& d = kDiscRows[static_cast<size_t>(set)];
  return DiscParams{d.flags, d.blend, ScreenTexture, position, d.radius0, d.radius1, d.centerColor, d.rimColor,
                    d.refraction, d.delay, d.fadeIn, d.hold, d.fadeOut, d.repeat};
}

TrailParams TrailSetParams(TrailSet set, const Vec3& centre, float startAngle) {
  const TrailRow& t = kTrailRows[static_cast<size_t>(set)];
  return TrailParams{t.flags, 1, TrailTexture(), t.points, t.substeps, centre, t.rotX, t.rotY, t.rotZ,
                     t.radius0, t.radius1, t.spread, t.sweep, startAngle, t.width0, t.width1, t.headColor,
                     t.tailColor, t.delay, t.fadeIn, t.hold, t.fadeOut, t.repeat};
}

LensParams LensSetParams(const Vec3& position) {
  return LensParams{0, 16, ScreenTexture, position, 16, 16, 0.01f, 0.01f, 0.2f, 1280.0f, 4.0f, 3.0f,
                    0x00FFFFFF, 0x00FF8080, 0xFFFF0000, 0, 0, 20, 10, 1};
}

void SpawnRingSet(RingSet set, const Vec3& position) { SpawnRing(RingSetParams(set, position)); }
void SpawnDiscSet(DiscSet set, const Vec3& position) { SpawnDisc(DiscSetParams(set, position)); }

void SpawnRingR3(const Vec3& position, float tilt, uint32_t tailColor) {
  RingParams p = RingSetParams(kR3, position);
  p.rotX = tilt;
  p.rotZ = tilt;
  p.innerColor = tailColor;
  SpawnRing(p);
}

void SpawnRingR14(const Vec3& groundPosition, float heroineY) {
  // Fainter the higher she flies: full up to 3 units, gone from 10.
  float h = heroineY - 3.0f;
  if (h < 0.0f) h = 0.0f;
  if (h > 7.0f) h = 7.0f;
  const int32_t alpha = static_cast<int32_t>(255.0f - 255.0f * h / 7.0f);
  RingParams p = RingSetParams(kR14, groundPosition);
  p.innerColor = PackColor(255, 192, 128, alpha);
  SpawnRing(p);
}

uint32_t DrawTrailTailT1() {
  const int32_t r = RandomInt(0, 600);
  return kTailColorsT1[static_cast<size_t>(r < 500 ? r / 100 : 5)];
}

uint32_t DrawTrailTailT2T3() {
  const int32_t r = RandomInt(0, 500);
  return kTailColorsT2[static_cast<size_t>(r < 400 ? r / 100 : 4)];
}

void SpawnTrailSet(TrailSet set, const Vec3& centre, float startAngle) {
  SpawnTrail(TrailSetParams(set, centre, startAngle));
}

void SpawnTrailT1(const Vec3& centre, uint32_t tailColor, float startAngle) {
  TrailParams p = TrailSetParams(kT1, centre, startAngle);
  p.tailColor = tailColor;
  SpawnTrail(p);
}

void SpawnTrailsT2T3(const Vec3& centre, uint32_t tailColor, float tilt, float startAngle) {
  TrailParams p = TrailSetParams(kT2, centre, startAngle);
  p.rotX = tilt;
  p.rotZ = tilt;
  p.tailColor = tailColor;
  SpawnTrail(p);
  p.angle = startAngle + 180.0f;  // T3
  SpawnTrail(p);
}

void SpawnTrailsT4T8(const Vec3& centre, float startAngle) {
  constexpr TrailSet kArms[] = {kT4, kT5, kT6, kT7, kT8};
  float angle = startAngle;
  for (TrailSet arm : kArms) {
    SpawnTrail(TrailSetParams(arm, centre, angle));
    angle += 72.0f;
  }
}

void SpawnTrailsT9T10(const Vec3& centre, float startAngle) {
  TrailParams p = TrailSetParams(kT9, centre, startAngle);
  SpawnTrail(p);
  for (size_t i = 0; i < 3; ++i) {  // T10
    p.angle += 90.0f;
    p.headColor = kTrailColorCycle[i].head10;
    p.tailColor = kTrailColorCycle[i].tail10;
    SpawnTrail(p);
  }
}

void SpawnTrailsT11T12(const Vec3& centre, float startAngle) {
  TrailParams p = TrailSetParams(kT11, centre, startAngle);
  SpawnTrail(p);
  for (size_t i = 0; i <= 10; ++i) {  // T12, each arm from the one before
    p.radius0 += 0.04f;
    p.radius1 += 0.04f;
    p.width1 -= 0.013f;
    p.rotX += 77.0f;
    p.rotY += 77.0f;
    p.angle += 30.0f;
    p.headColor = kTrailColorCycle[i % 5].head12;
    p.tailColor = kTrailColorCycle[i % 5].tail12;
    SpawnTrail(p);
  }
}

void SpawnTrailsT13T14(const Vec3& heroinePosition) {
  constexpr float kRadius1[4] = {8.0f, 10.0f, 8.0f, 6.0f};
  constexpr float kWidth1[4] = {1.0f, 1.2f, 1.0f, 0.8f};
  const Vec3 centre{heroinePosition.x, heroinePosition.y - 2.0f, heroinePosition.z};
  TrailParams p = TrailSetParams(kT13, centre, 0.0f);
  // The draws go tilt, turn, start angle for every arm, in that order.
  auto drawTurn = [&p] {
    const float r1 = RandomFloat(-5.0f, 5.0f);
    const float r2 = RandomFloat(0.0f, 360.0f);
    p.rotX = 0.0f;
    p.rotY = r2;
    p.rotZ = r1;
    p.angle = RandomFloat(0.0f, 360.0f);
  };
  drawTurn();
  SpawnTrail(p);
  for (int k = 0; k < 4; ++k) {  // T14
    p.radius1 = kRadius1[k];
    p.width1 = kWidth1[k];
    p.position.y += 1.0f;
    p.sweep = -p.sweep;
    drawTurn();
    SpawnTrail(p);
  }
}

void SpawnLensSet(const Vec3& position) { SpawnLens(LensSetParams(position)); }

}  // namespace nimbrel
