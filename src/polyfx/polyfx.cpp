/*
 * Holds the four effect pools as fixed arrays, steps them once per logic frame and draws them one
 * pass at a time. The state field ties the parts together: a spawn claims a slot marked PolyFree,
 * the update of its kind carries it through its life and frees it, and drawing only reads it. The
 * kinds share the helpers here for camera rotation, colour fade and the frame copy's coordinates.
 */
#include "polyfx/polyfx.h"

#include "effects/effect3d.h"
#include "polyfx/polyfx_internal.h"
#include "render/device.h"

namespace nimbrel {

RingEffect ringEffects[kRingSlots];
DiscEffect discEffects[kDiscSlots];
TrailEffect trailEffects[kTrailSlots];
LensEffect lensEffects[kLensSlots];

namespace {

// The pools start empty with the process, not only with the first game.
struct PoolsStartEmpty {
  // Zeroed static memory would read as PolyWaiting (0), so FirstFree would find no slot. This
  // object has to stay below the pools to be constructed after them.
  PoolsStartEmpty() { ClearPolyEffects(); }
} poolsStartEmpty;

using gfx::RenderState;

// Pass 0 takes the alpha-blended records, pass 1 the additive ones, pass 2 the
// after-copy ones whatever their blend; any other blend is never drawn.
bool InPass(uint32_t flags, uint8_t blend, int32_t pass) {
  if (flags & PolyAfterCopy) return pass == 2;
  if (pass == 0) return blend == 16;
  if (pass == 1) return blend == 1;
  return false;
}

template <typename R, int N, typename Draw>
void DrawPool(gfx::Device* device, const R (&pool)[N], int32_t pass, Draw draw) {
  for (const R& r : pool) {
    if (r.state == PolyFree || !InPass(r.flags, r.blend, pass)) continue;
    // StepLifetime is what ends PolyWaiting, so a delayed record stays hidden until its first
    // step.
    if (r.state == PolyWaiting) continue;
    device->SetRenderState(RenderState::ZEnable, (r.flags & PolyDepthTest) ? 1 : 0);
    draw(r);
    device->SetRenderState(RenderState::ZEnable, 1);
  }
}

}  // namespace

namespace polyfx {

Matrix CameraBasis() {
  Matrix b = GetInverseView();
  b.m[3][0] = b.m[3][1] = b.m[3][2] = 0.0f;
  return b;
}

uint32_t FadeColor(uint32_t argb, float fade) {
  const float alpha = static_cast<float>(argb >> 24);
  // Color 0x80FFFFFF at fade 0.5 turns alpha 128 into 64, giving 0x40FFFFFF. The fade must stay
  // within 0 to 1, or the shift would cut off high bits of the alpha.
  const uint32_t a = static_cast<uint32_t>(static_cast<int32_t>(alpha * fade));
  return (argb & 0x00FFFFFFu) | (a << 24);
}

RefractCentre RefractCentreOf(const Vec3& centre, bool clampToFrame) {
  int32_t s[2];
  WorldToScreen(s, &centre);
  RefractCentre c{(static_cast<float>(s[0]) + 0.5f) / 1024.0f, (static_cast<float>(s[1]) + 0.5f) / 512.0f};
  if (clampToFrame) {
    // Keep the centre inside the 640x480 part of the copy.
    if (c.cu < 0.0f) c.cu = 0.0f;
    // The limits are 640 / 1024 = 0.625 here and 480 / 512 = 0.9375 below.
    if (c.cu > 0.625f) c.cu = 0.625f;
    if (c.cv < 0.0f) c.cv = 0.0f;
    if (c.cv > 0.9375f) c.cv = 0.9375f;
  }
  return c;
}

// Scale 1 gives a point its own pixel; below 1 the samples move towards the centre and magnify the
// picture. With cu 0.3, a point at 0.5 and scale 0.5, u is 0.4.
void RefractUV(const RefractCentre& c, float uvScale, const Vec3& p, float* u, float* v) {
  int32_t s[2];
  WorldToScreen(s, &p);
  *u = c.cu + ((static_cast<float>(s[0]) + 0.5f) / 1024.0f - c.cu) * uvScale;
  *v = c.cv + ((static_cast<float>(s[1]) + 0.5f) / 512.0f - c.cv) * uvScale;
}

void ClampTextureAddress(bool clamp) {
  gfx::Device* device = GetDevice();
  if (device == nullptr) return;
  const auto mode = static_cast<uint32_t>(clamp ? gfx::TextureAddress::Clamp : gfx::TextureAddress::Wrap);
  device->SetTextureStageState(gfx::TextureStageState::AddressU, mode);
  device->SetTextureStageState(gfx::TextureStageState::AddressV, mode);
}

}  // namespace polyfx

void ClearPolyEffects() {
  for (RingEffect& r : ringEffects) polyfx::FreeRecord(&r);
  for (DiscEffect& d : discEffects) polyfx::FreeRecord(&d);
  for (TrailEffect& t : trailEffects) polyfx::FreeRecord(&t);
  for (LensEffect& l : lensEffects) polyfx::FreeRecord(&l);
}

void UpdatePolyEffects() {
  for (RingEffect& r : ringEffects) {
    if (r.state != PolyFree) polyfx::UpdateRing(&r);
  }
  for (DiscEffect& d : discEffects) {
    if (d.state != PolyFree) polyfx::UpdateDisc(&d);
  }
  for (TrailEffect& t : trailEffects) {
    if (t.state != PolyFree) polyfx::UpdateTrail(&t);
  }
  for (LensEffect& l : lensEffects) {
    if (l.state != PolyFree) polyfx::UpdateLens(&l);
  }
}

void DrawEffects(int32_t pass) {
  gfx::Device* device = GetDevice();
  if (device == nullptr) return;
  device->SetRenderState(RenderState::FogEnable, 0);
  DrawEffects3D(pass);
  device->SetRenderState(RenderState::Lighting, 0);
  // Set again so that the pools do not depend on the fog state DrawEffects3D leaves.
  device->SetRenderState(RenderState::FogEnable, 0);
  device->SetRenderState(RenderState::CullMode, static_cast<uint32_t>(gfx::CullMode::None));
  DrawPool(device, ringEffects, pass, polyfx::DrawRing);
  DrawPool(device, discEffects, pass, polyfx::DrawDisc);
  DrawPool(device, trailEffects, pass, polyfx::DrawTrail);
  DrawPool(device, lensEffects, pass, polyfx::DrawLens);
  // These are fixed values, not the ones found on entry.
  device->SetRenderState(RenderState::FogEnable, 1);
  device->SetRenderState(RenderState::Lighting, 1);
  device->SetRenderState(RenderState::CullMode, static_cast<uint32_t>(gfx::CullMode::CounterClockwise));
}

}  // namespace nimbrel
