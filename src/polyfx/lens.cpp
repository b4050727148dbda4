// The swirl lens: a camera-facing disc of rings and segments that shows the
// frame copy behind it with a slowly turning ripple.
#include "platform/gfx.h"
#include "polyfx/polyfx.h"
#include "polyfx/polyfx_internal.h"
#include "render/model.h"
#include "render/texture.h"

namespace nimbrel {

namespace {

// Divisions are held to what the one shared vertex buffer takes.
constexpr int kLensMaxSegments = 64;
constexpr int kLensMaxRings = 64;
constexpr int kLensMaxStrip = 2 * (kLensMaxSegments + 1) * (kLensMaxRings - 2);

gfx::Vertex3D lensVertices[kLensMaxStrip];

uint8_t Held(uint8_t value, int hi) { return value < 1 ? 1 : (value > hi ? static_cast<uint8_t>(hi) : value); }

struct Channels {
  float a, r, g, b;
};

Channels Split(uint32_t argb) {
  return {static_cast<float>(argb >> 24), static_cast<float>((argb >> 16) & 255u),
          static_cast<float>((argb >> 8) & 255u), static_cast<float>(argb & 255u)};
}

uint32_t Mix(const Channels& from, const Channels& to, float f, float fade) {
  const float a = from.a + (to.a - from.a) * f;
  const float r = from.r + (to.r - from.r) * f;
  const float g = from.g + (to.g - from.g) * f;
  const float b = from.b + (to.b - from.b) * f;
  return PackColorF(r, g, b, a * fade);
}

}  // namespace

void SpawnLens(const LensParams& p) {
  // Without frame copies there is nothing to look through.
  if (EffectsSuppressed() || FrameBufferOff()) return;
  LensEffect* l = polyfx::FirstFree(lensEffects);
  if (l == nullptr) return;
  polyfx::StartRecord(l, p.flags, p.blend, p.texture, p.delay, p.fadeIn, p.hold, p.fadeOut, p.repeat);
  l->segments = Held(p.segments, kLensMaxSegments);
  l->rings = Held(p.rings, kLensMaxRings);
  l->position = p.position;
  l->centerColor = p.centerColor;
  l->midColor = p.midColor;
  l->rimColor = p.rimColor;
  l->spin = 0.0f;
  l->ampU = p.ampU;
  l->ampV = p.ampV;
  l->spinSpeed = p.spinSpeed;
  l->phaseSpan = p.phaseSpan;
  l->radius = p.radius0;
  l->radiusStep = l->total > 0 ? (p.radius1 - p.radius0) / static_cast<float>(l->total) : 0.0f;
}

namespace polyfx {

void UpdateLens(LensEffect* l) {
  if (!Advances(l, false)) return;
  l->spin += l->spinSpeed;
  if (l->spin > 360.0f) l->spin -= 360.0f;
  if (l->spin < 0.0f) l->spin += 360.0f;
  l->radius += l->radiusStep;
  StepLifetime(l);
}

namespace {

struct LensFrame {
  const LensEffect* lens;
  Matrix basis;
  float angleStep, ringStep, phaseStep;
  Channels center, mid, rim;
};

// Ring k of the inner half runs from the centre colour to the middle one; the
// bands of the outer half run from the middle colour to the rim, which the
// outer edge of the last band reaches.
uint32_t RingColor(const LensFrame& f, int k, int band) {
  const float R = static_cast<float>(f.lens->rings);
  const int half = f.lens->rings / 2;
  if (band < half) return Mix(f.center, f.mid, static_cast<float>(k) * 2.0f / R, f.lens->fade);
  const int edge = k - band;  // 0 inner edge, 1 outer edge
  const float share = static_cast<float>(band - half + 1 + edge) * 2.0f / R;
  return Mix(f.mid, f.rim, share, f.lens->fade);
}

gfx::Vertex3D LensVertex(const LensFrame& f, int k, int j, uint32_t color) {
  const LensEffect& l = *f.lens;
  const float r = static_cast<float>(k) * f.ringStep;
  const float t = static_cast<float>(j) * f.angleStep;
  const Vec3 offset{r * CosDeg(t), r * SinDeg(t), 0.0f};
  Vec3 p;
  Vec3TransformNormal(&p, &f.basis, &offset);
  Vec3Add(&p, &l.position, &p);
  int32_t s[2];
  WorldToScreen(s, &p);
  const float ripple = SinDeg(static_cast<float>(k) * f.phaseStep + l.spin);
  const float u = (static_cast<float>(s[0]) + 0.5f) / 1024.0f + ripple * l.ampU * SinDeg(t);
  const float v = (static_cast<float>(s[1]) + 0.5f) / 512.0f + ripple * l.ampV * CosDeg(t);
  return {p.x, p.y, p.z, color, u, v};
}

}  // namespace

void DrawLens(const LensEffect& l) {
  LensFrame f{&l, CameraBasis(), 360.0f / static_cast<float>(l.segments), l.radius / static_cast<float>(l.rings),
              l.phaseSpan / static_cast<float>(l.rings), Split(l.centerColor), Split(l.midColor),
              Split(l.rimColor)};
  const int S = l.segments, R = l.rings;
  ClampTextureAddress(true);

  // The inner disc: the centre without ripple and ring 1 all the way round.
  gfx::Vertex3D* v = lensVertices;
  int32_t s[2];
  WorldToScreen(s, &l.position);
  v[0] = {l.position.x, l.position.y, l.position.z, RingColor(f, 0, 0), (static_cast<float>(s[0]) + 0.5f) / 1024.0f,
          (static_cast<float>(s[1]) + 0.5f) / 512.0f};
  const uint32_t ring1 = RingColor(f, 1, 0);
  for (int j = 0; j <= S; ++j) v[j + 1] = LensVertex(f, 1, j, ring1);
  for (int k = 0; k < l.repeat; ++k) DrawPrimitive3D(0, v, S, l.texture, l.blend, PrimitiveTriangleFan);

  // Bands 1 .. R-2 in one strip; where one band ends and the next begins the
  // vertices coincide, so the joining triangles have no area.
  int n = 0;
  for (int band = 1; band <= R - 2; ++band) {
    const uint32_t innerColor = RingColor(f, band, band);
    const uint32_t outerColor = RingColor(f, band + 1, band);
    for (int j = 0; j <= S; ++j) {
      v[n++] = LensVertex(f, band, j, innerColor);
      v[n++] = LensVertex(f, band + 1, j, outerColor);
    }
  }
  if (n >= 3) {
    for (int k = 0; k < l.repeat; ++k) DrawPrimitive3D(0, v, n - 2, l.texture, l.blend, PrimitiveTriangleStrip);
  }
  ClampTextureAddress(false);
}

}  // namespace polyfx

}  // namespace nimbrel
