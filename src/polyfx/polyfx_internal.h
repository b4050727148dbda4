// What the four polygon effect kinds share: the lifetime, the spawn rules, the
// refraction mapping and the camera-facing basis.
#pragma once

#include <cstdint>

#include "common/math.h"
#include "effects/scene_link.h"
#include "polyfx/polyfx.h"

namespace nimbrel::polyfx {

// First free slot of a pool, none when it is full.
template <typename R, int N>
R* FirstFree(R (&pool)[N]) {
  for (R& r : pool) {
    if (r.state == PolyFree) return &r;
  }
  return nullptr;
}

template <typename R>
void FreeRecord(R* r) {
  *r = R{};
  r->state = PolyFree;
}

// The common fields of a fresh record; everything else is zero.
template <typename R>
void StartRecord(R* r, uint32_t flags, uint8_t blend, const Texture* texture, int32_t delay, int32_t fadeIn,
                 int32_t hold, int32_t fadeOut, uint8_t repeat) {
  *r = R{};
  r->state = PolyWaiting;
  r->flags = FrameBufferOff() ? (flags & ~static_cast<uint32_t>(PolyRefract)) : flags;
  r->blend = blend;
  r->texture = texture;
  r->delay = delay;
  r->fadeIn = fadeIn;
  r->hold = hold;
  r->fadeOut = fadeOut;
  r->total = fadeIn + hold + fadeOut;
  r->age = 0;
  r->repeat = repeat;
}

// The hit-pause and delay gates: true when the record advances this frame. The
// delay keeps counting below zero once it has run out.
template <typename R>
bool Advances(R* r, bool hitPauseTest) {
  if (hitPauseTest && (r->flags & PolyHoldOnHitStop) && GameHitStop() > 0) return false;
  r->delay -= 1;
  return r->delay < 0;
}

// Share of the life already spent, from the age before this frame's step. A
// record without any length never gets here twice (it frees on its first step).
template <typename R>
float LifeShare(const R& r) {
  return r.total > 0 ? static_cast<float>(r.age) / static_cast<float>(r.total) : 0.0f;
}

// Age, state and fade; a record past its fade-out is freed at once.
template <typename R>
void StepLifetime(R* r) {
  r->age += 1;
  int16_t state = PolyFadingIn;
  if (r->age >= r->fadeIn) state = PolyHolding;
  if (r->age >= r->fadeIn + r->hold) state = PolyFadingOut;
  if (r->age >= r->fadeIn + r->hold + r->fadeOut) {
    FreeRecord(r);
    return;
  }
  r->state = state;
  switch (state) {
    case PolyFadingIn: r->fade = static_cast<float>(r->age) / static_cast<float>(r->fadeIn); break;
    case PolyHolding: r->fade = 1.0f; break;
    default:
      r->fade = r->fadeOut > 0
                    ? 1.0f - static_cast<float>(r->age - r->fadeIn - r->hold) / static_cast<float>(r->fadeOut)
                    : 0.0f;
      break;
  }
}

// The camera's rotation: the inverse view with its translation row zeroed.
Matrix CameraBasis();

// A colour with its alpha scaled by the record's fade (truncated).
uint32_t FadeColor(uint32_t argb, float fade);

// Refraction: texture coordinates of a screen pixel in the 1024x512 frame copy.
struct RefractCentre {
  float cu, cv;
};
RefractCentre RefractCentreOf(const Vec3& centre, bool clampToFrame);
void RefractUV(const RefractCentre& c, float uvScale, const Vec3& p, float* u, float* v);
// Texture addressing is clamped while refracting records draw.
void ClampTextureAddress(bool clamp);

void UpdateRing(RingEffect* r);
void UpdateDisc(DiscEffect* d);
void UpdateTrail(TrailEffect* t);
void UpdateLens(LensEffect* l);
void DrawRing(const RingEffect& r);
void DrawDisc(const DiscEffect& d);
void DrawTrail(const TrailEffect& t);
void DrawLens(const LensEffect& l);

// Turns m about its X, then Y, then Z axis by angles in degrees; a zero angle
// leaves the matrix untouched.
inline void TurnByDegrees(Matrix* m, float rotX, float rotY, float rotZ) {
  constexpr float kDegToRad = 0.017453292f;
  Matrix turn;
  if (rotX != 0.0f) {
    MatrixRotationX(&turn, rotX * kDegToRad);
    MatrixMultiply(m, m, &turn);
  }
  if (rotY != 0.0f) {
    MatrixRotationY(&turn, rotY * kDegToRad);
    MatrixMultiply(m, m, &turn);
  }
  if (rotZ != 0.0f) {
    MatrixRotationZ(&turn, rotZ * kDegToRad);
    MatrixMultiply(m, m, &turn);
  }
}

}  // namespace nimbrel::polyfx
