// Polygon effects: pooled rings, discs, swept trails and the swirl lens, built
// from code every frame and drawn in the 3D scene. Refracting records are
// textured with the copied frame (ScreenTexture) through texture coordinates
// taken from their own screen position, scaled about their centre.
//
// Callers fill a parameter record (or start one of the named parameter sets
// below) and forget it; a record then runs through its delay, fade-in, hold and
// fade-out and frees itself.
#pragma once

#include <cstdint>

#include "common/math.h"

namespace nimbrel {

struct Texture;

constexpr int kRingSlots = 16;
constexpr int kDiscSlots = 16;
constexpr int kTrailSlots = 16;
constexpr int kLensSlots = 4;

constexpr int kRingMaxSegments = 64;
constexpr int kDiscRimPoints = 16;
constexpr int kTrailHistory = 32;  // `points` stays below this

// Lifetime states; a free slot is known by state -1 alone.
enum PolyEffectState : int16_t {
  PolyFree = -1,
  PolyWaiting = 0,
  PolyFadingIn = 1,
  PolyHolding = 2,
  PolyFadingOut = 3,
};

// Spawn flags shared by every kind.
enum PolyEffectFlag : uint32_t {
  PolyDepthTest = 0x1,       // depth test on while the record is drawn
  PolyAfterCopy = 0x4,       // drawn only after the frame copy, whatever its blend
  PolyHoldOnHitStop = 0x8,   // frozen while the hit pause runs
  PolyRefract = 0x10000,     // textured with the copied frame; dropped without frame copies
  PolyFaceCamera = 0x20000,  // rings: lie in the screen plane
};

// Flags only trails read.
enum TrailFlag : uint32_t {
  TrailTextured = 0x20000,  // record's texture with coordinates along the ribbon
  TrailUpright = 0x40000,   // the ribbon stands vertically through each tip
  TrailTaper = 0x200000,    // widest in the middle of the ribbon
};

struct RingEffect {
  int16_t state;
  uint32_t flags;
  uint8_t blend;
  const Texture* texture;
  int32_t delay;
  int32_t fadeIn, hold, fadeOut;
  int32_t total;
  int32_t age;
  float fade;
  uint8_t repeat;
  uint8_t segments;
  Matrix orientation;
  Vec3 position;
  float innerRadius0, outerRadius0, innerRadius1, outerRadius1;
  uint32_t innerColor, outerColor;
  float uvScale;
  Vec3 outer[kRingMaxSegments];
  Vec3 inner[kRingMaxSegments];
};

struct DiscEffect {
  int16_t state;
  uint32_t flags;
  uint8_t blend;
  const Texture* texture;
  int32_t delay;
  int32_t fadeIn, hold, fadeOut;
  int32_t total;
  int32_t age;
  float fade;
  uint8_t repeat;
  Vec3 position;
  float radius0, radius1;
  uint32_t centerColor, rimColor;
  float uvScale;
  Vec3 rim[kDiscRimPoints];
};

struct TrailEffect {
  int16_t state;
  uint32_t flags;
  uint8_t blend;
  const Texture* texture;
  int32_t delay;
  int32_t fadeIn, hold, fadeOut;
  int32_t total;
  int32_t age;
  float fade;
  uint8_t repeat;
  uint8_t points;
  int32_t substeps;
  Matrix frame;  // rotation of the sweep plane; translation row = the centre
  Vec3 tips[kTrailHistory];
  Vec3 centers[kTrailHistory];
  float radius0, radius1;
  float spread;
  float sweep;
  float angle;
  float width0, width1;
  uint32_t headColor, tailColor;
};

struct LensEffect {
  int16_t state;
  uint32_t flags;
  uint8_t blend;
  const Texture* texture;
  int32_t delay;
  int32_t fadeIn, hold, fadeOut;
  int32_t total;
  int32_t age;
  float fade;
  uint8_t repeat;
  uint8_t segments;
  uint8_t rings;
  Vec3 position;
  uint32_t centerColor, midColor, rimColor;
  float spin;
  float ampU, ampV;
  float spinSpeed;
  float phaseSpan;
  float radius;
  float radiusStep;
};

struct RingParams {
  uint32_t flags;
  uint8_t blend;
  const Texture* texture;
  uint8_t segments;  // at most 64
  Vec3 position;
  float rotX, rotY, rotZ;  // degrees
  float innerRadius0, outerRadius0, innerRadius1, outerRadius1;
  uint32_t innerColor, outerColor;
  float refraction;
  int32_t delay, fadeIn, hold, fadeOut;
  uint8_t repeat;
};

struct DiscParams {
  uint32_t flags;
  uint8_t blend;
  const Texture* texture;
  Vec3 position;
  float radius0, radius1;
  uint32_t centerColor, rimColor;
  float refraction;
  int32_t delay, fadeIn, hold, fadeOut;
  uint8_t repeat;
};

struct TrailParams {
  uint32_t flags;
  uint8_t blend;
  const Texture* texture;
  uint8_t points;  // below 32
  int32_t substeps;
  Vec3 position;           // the centre
  float rotX, rotY, rotZ;  // degrees
  float radius0, radius1, spread, sweep;
  float angle;  // start angle, degrees
  float width0, width1;
  uint32_t headColor, tailColor;
  int32_t delay, fadeIn, hold, fadeOut;
  uint8_t repeat;
};

struct LensParams {
  uint32_t flags;
  uint8_t blend;
  const Texture* texture;
  Vec3 position;
  uint8_t segments, rings;
  float ampU, ampV, spinSpeed, phaseSpan;
  float radius0, radius1;
  uint32_t centerColor, midColor, rimColor;
  int32_t delay, fadeIn, hold, fadeOut;
  uint8_t repeat;
};

// The pools, slot order is update and draw order.
extern RingEffect ringEffects[kRingSlots];
extern DiscEffect discEffects[kDiscSlots];
extern TrailEffect trailEffects[kTrailSlots];
extern LensEffect lensEffects[kLensSlots];

// Each takes the first free slot of its pool; a full pool or the no-effects
// option drops the effect. Refract is cleared without frame copies, and no lens
// starts at all then.
void SpawnRing(const RingParams& params);
void SpawnDisc(const DiscParams& params);
void SpawnTrail(const TrailParams& params);
void SpawnLens(const LensParams& params);

// Frees every slot of the four pools (the game scene's init).
void ClearPolyEffects();
// One logic frame: rings, discs, trails, lenses, each in slot order.
void UpdatePolyEffects();
// Draws the 3D effect instances and the polygon effects of pass 0 (alpha
// blended), 1 (additive) or 2 (after the frame copy).
void DrawEffects(int32_t pass);

// ---------------------------------------------------------------------------
// The parameter sets the game uses. Every set samples ScreenTexture (bound when
// the set is started) and is placed at the position its caller gives.

enum RingSet : int32_t {
  kR1, kR2, kR3, kR4, kR5, kR6, kR7, kR8, kR9, kR10, kR11,
  kR12, kR13, kR14, kR15, kR16, kR17, kR18, kR19, kR20, kR21,
  kRingSetCount
};

enum DiscSet : int32_t { kD1, kD2, kD3, kD4, kD5, kD6, kD7, kDiscSetCount };

// Trail rows that can be started on their own; the derived arms (T3, T10, T12,
// T14) are started by the group operations below.
enum TrailSet : int32_t {
  kT1, kT2, kT4, kT5, kT6, kT7, kT8, kT9, kT11, kT13, kT15, kT16,
  kTrailSetCount
};

// The set's row with texture ScreenTexture and the given position.
RingParams RingSetParams(RingSet set, const Vec3& position);
DiscParams DiscSetParams(DiscSet set, const Vec3& position);
TrailParams TrailSetParams(TrailSet set, const Vec3& centre, float startAngle);
LensParams LensSetParams(const Vec3& position);

// Rings and discs started as their row stands.
void SpawnRingSet(RingSet set, const Vec3& position);
void SpawnDiscSet(DiscSet set, const Vec3& position);

// R3 (hit effect 4): rotation (tilt, 0, tilt) with tilt +15 or -15, the same
// sign as its trails, and innerColor = the tail colour drawn for T2 and T3.
void SpawnRingR3(const Vec3& position, float tilt, uint32_t tailColor);
// R14 (bomber blast): on the ground; its inner alpha fades with the heroine's
// height heroineY (full at 3 and below, gone at 10 and above).
void SpawnRingR14(const Vec3& groundPosition, float heroineY);

// The random tail colours of the hit trails, one RandomInt each: T1's from
// 0..599, the shared one of T2 and T3 from 0..499.
uint32_t DrawTrailTailT1();
uint32_t DrawTrailTailT2T3();

// A single row with the caller's start angle (T15 is started at angle 0).
void SpawnTrailSet(TrailSet set, const Vec3& centre, float startAngle);
// T1 with its drawn tail colour.
void SpawnTrailT1(const Vec3& centre, uint32_t tailColor, float startAngle);
// T2 at startAngle and T3 at startAngle + 180, rotation (tilt, 0, tilt).
void SpawnTrailsT2T3(const Vec3& centre, uint32_t tailColor, float tilt, float startAngle);
// T4 to T8: five arms 72 degrees apart, 2 frames after each other.
void SpawnTrailsT4T8(const Vec3& centre, float startAngle);
// T9 and the three T10 arms, 90 degrees apart.
void SpawnTrailsT9T10(const Vec3& centre, float startAngle);
// T11 and the eleven T12 arms.
void SpawnTrailsT11T12(const Vec3& centre, float startAngle);
// T13 and the four T14 arms; draws its own rotations and start angles
// (per arm: tilt, turn, start angle). heroinePosition is the heroine's own.
void SpawnTrailsT13T14(const Vec3& heroinePosition);

// The bomber charge's lens at `position` (one unit above the heroine).
void SpawnLensSet(const Vec3& position);

}  // namespace nimbrel
