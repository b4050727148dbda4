// Rings (flat or camera-facing bands that widen and fade) and camera-facing discs.
#include "platform/gfx.h"
#include "polyfx/polyfx.h"
#include "polyfx/polyfx_internal.h"
#include "render/model.h"
#include "render/texture.h"

namespace nimbrel {

namespace {


// Keeps a band whose radius is set to run below zero at its centre; a negative radius would put
// the points on the opposite side.
float NotNegative(float r) { return r < 0.0f ? 0.0f : r; }

// The offset is turned about the origin before the position is added, so the basis must carry no
// translation of its own.
void Place(Vec3* out, const Vec3& position, const Matrix& basis, const Vec3& offset) {
  Vec3 turned;
  Vec3TransformPoint(&turned, &basis, &offset);
  Vec3Add(out, &position, &turned);
}

}  // namespace

void SpawnRing(const RingParams& p) {
  if (EffectsSuppressed()) return;
  RingEffect* r = polyfx::FirstFree(ringEffects);
  if (r == nullptr) return;
  polyfx::StartRecord(r, p.flags, p.blend, p.texture, p.delay, p.fadeIn, p.hold, p.fadeOut, p.repeat);
  // The edges hold 64 points; a ring needs at least one segment to be a ring.
  r->segments = p.segments > kRingMaxSegments ? kRingMaxSegments : (p.segments < 1 ? 1 : p.segments);
  r->position = p.position;
  r->innerRadius0 = p.innerRadius0;
  r->outerRadius0 = p.outerRadius0;
  r->innerRadius1 = p.innerRadius1;
  r->outerRadius1 = p.outerRadius1;
  r->innerColor = p.innerColor;
  r->outerColor = p.outerColor;
  // This is 2 - refraction: 1 leaves the copied picture unchanged, while 1.2 gives a scale of 0.8
  // and magnifies it.
  r->uvScale = 1.0f - p.refraction + 1.0f;
  MatrixIdentity(&r->orientation);
  // A camera-facing ring ignores its angles, because UpdateRing replaces the orientation at each
  // step.
  if (!(p.flags & PolyFaceCamera)) polyfx::TurnByDegrees(&r->orientation, p.rotX, p.rotY, p.rotZ);
}

void SpawnDisc(const DiscParams& p) {
  if (EffectsSuppressed()) return;
  DiscEffect* d = polyfx::FirstFree(discEffects);
  if (d == nullptr) return;
  polyfx::StartRecord(d, p.flags, p.blend, p.texture, p.delay, p.fadeIn, p.hold, p.fadeOut, p.repeat);
  d->position = p.position;
  d->radius0 = p.radius0;
  d->radius1 = p.radius1;
  d->centerColor = p.centerColor;
  d->rimColor = p.rimColor;
  d->uvScale = 1.0f - p.refraction + 1.0f;
}

namespace polyfx {

// Builds both edges from the age before this step, then lets StepLifetime advance it. A radius
// going from 1 to 3 over 20 frames is 1.5 at age 5. The end radius is approached but not reached,
// since the record is freed when age gets to the total. During a hit pause a record with
// PolyHoldOnHitStop returns early and keeps its last points, even if the camera moves.
void UpdateRing(RingEffect* r) {
  if (!Advances(r, true)) return;
  const float t = LifeShare(*r);
  const float innerR = NotNegative(r->innerRadius0 + t * (r->innerRadius1 - r->innerRadius0));
  const float outerR = NotNegative(r->outerRadius0 + t * (r->outerRadius1 - r->outerRadius0));
  const bool facing = (r->flags & PolyFaceCamera) != 0;
  if (facing) r->orientation = CameraBasis();
  const float step = 360.0f / static_cast<float>(r->segments);
  float a = 0.0f;
  for (int i = 0; i < r->segments; ++i) {
    const float s = SinDeg(a), c = CosDeg(a);
    // A facing ring lies in the basis's XY plane, which is the screen plane; any other ring lies
    // flat in XZ before its rotation.
    const Vec3 outer = facing ? Vec3{outerR * s, outerR * c, 0.0f} : Vec3{outerR * s, 0.0f, outerR * c};
    const Vec3 inner = facing ? Vec3{innerR * s, innerR * c, 0.0f} : Vec3{innerR * s, 0.0f, innerR * c};
    Place(&r->outer[i], r->position, r->orientation, outer);
    Place(&r->inner[i], r->position, r->orientation, inner);
    a += step;
  }
  // This comes last because it may free the record, which wipes the points and radii used above.
  StepLifetime(r);
}

void UpdateDisc(DiscEffect* d) {
  if (!Advances(d, true)) return;
  const float t = LifeShare(*d);
  const float r = NotNegative(d->radius0 + t * (d->radius1 - d->radius0));
  const Matrix basis = CameraBasis();
  for (int i = 0; i < kDiscRimPoints; ++i) {
    // Sixteen points at 22.5 degrees make the full 360.
    const float a = static_cast<float>(i) * 22.5f;
    Place(&d->rim[i], d->position, basis, Vec3{r * SinDeg(a), r * CosDeg(a), 0.0f});
  }
  StepLifetime(d);
}

void DrawRing(const RingEffect& r) {
  // Each segment boundary needs an outer and an inner vertex, and one more pair closes the band:
  // 64 segments fill all 130 entries.
  gfx::Vertex3D v[2 * kRingMaxSegments + 2];
  const bool refract = (r.flags & PolyRefract) != 0;
  const RefractCentre c = refract ? RefractCentreOf(r.position, true) : RefractCentre{0.0f, 0.0f};
  const uint32_t outerColor = FadeColor(r.outerColor, r.fade);
  const uint32_t innerColor = FadeColor(r.innerColor, r.fade);
  int n = 0;
  for (int i = 0; i <= r.segments; ++i) {
    // The last pair reuses point 0, so the seam closes exactly, without rounding error from the
    // summed angle.
    const int k = i == r.segments ? 0 : i;
    const Vec3& o = r.outer[k];
    const Vec3& in = r.inner[k];
    v[n] = {o.x, o.y, o.z, outerColor, 0.0f, 0.0f};
    if (refract) RefractUV(c, r.uvScale, o, &v[n].u, &v[n].v);
    ++n;
    v[n] = {in.x, in.y, in.z, innerColor, 0.0f, 0.0f};
    if (refract) RefractUV(c, r.uvScale, in, &v[n].u, &v[n].v);
    ++n;
  }
  if (refract) ClampTextureAddress(true);
  // The same strip is laid down repeat times to strengthen the effect; a repeat of 0 draws
  // nothing.
  for (int k = 0; k < r.repeat; ++k) {
    // A record whose PolyRefract flag was cleared by StartRecord gets no texture and shows its
    // plain vertex colours.
    DrawPrimitive3D(0, v, 2 * r.segments, refract ? r.texture : nullptr, r.blend, PrimitiveTriangleStrip);
  }
  if (refract) ClampTextureAddress(false);
}

void DrawDisc(const DiscEffect& d) {
  // One centre, 16 rim points and the first rim point again make 18 vertices, enough for a fan of
  // 16 triangles.
  gfx::Vertex3D v[kDiscRimPoints + 2];
  const bool refract = (d.flags & PolyRefract) != 0;
  // Unlike a ring, a disc keeps its true centre even outside the frame, so vertex 0 and the rim
  // scale about the same unclamped point.
  const RefractCentre c = refract ? RefractCentreOf(d.position, false) : RefractCentre{0.0f, 0.0f};
  const uint32_t rimColor = FadeColor(d.rimColor, d.fade);
  v[0] = {d.position.x, d.position.y, d.position.z, FadeColor(d.centerColor, d.fade), c.cu, c.cv};
  for (int i = 0; i <= kDiscRimPoints; ++i) {
    const Vec3& p = d.rim[i == kDiscRimPoints ? 0 : i];
    gfx::Vertex3D& out = v[i + 1];
    out = {p.x, p.y, p.z, rimColor, 0.0f, 0.0f};
    if (refract) RefractUV(c, d.uvScale, p, &out.u, &out.v);
  }
  if (refract) ClampTextureAddress(true);
  for (int k = 0; k < d.repeat; ++k) {
    DrawPrimitive3D(0, v, kDiscRimPoints, refract ? d.texture : nullptr, d.blend, PrimitiveTriangleFan);
  }
  if (refract) ClampTextureAddress(false);
}

}  // namespace polyfx

}  // namespace nimbrel
