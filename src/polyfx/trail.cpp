// Swept trails: an invisible arm turns about a fixed centre, and a ribbon is
// drawn along the last positions of its tip, newest first.
#include "platform/gfx.h"
#include "polyfx/polyfx.h"
#include "polyfx/polyfx_internal.h"
#include "render/model.h"
#include "render/texture.h"

namespace nimbrel {

namespace {


// Splits a colour into alpha, red, green and blue as floats, so that DrawTrail can step each by
// fractions along the ribbon.
void Channels(float out[4], uint32_t argb) {
  out[0] = static_cast<float>(argb >> 24);
  out[1] = static_cast<float>((argb >> 16) & 255u);
  out[2] = static_cast<float>((argb >> 8) & 255u);
  out[3] = static_cast<float>(argb & 255u);
}

}  // namespace

void SpawnTrail(const TrailParams& p) {
  if (EffectsSuppressed()) return;
  TrailEffect* t = polyfx::FirstFree(trailEffects);
  if (t == nullptr) return;
  polyfx::StartRecord(t, p.flags, p.blend, p.texture, p.delay, p.fadeIn, p.hold, p.fadeOut, p.repeat);
  // The history holds 32 points and the shift writes one past the ribbon.
  t->points = p.points >= kTrailHistory ? kTrailHistory - 1 : (p.points < 1 ? 1 : p.points);
  t->substeps = p.substeps;
  MatrixIdentity(&t->frame);
  polyfx::TurnByDegrees(&t->frame, p.rotX, p.rotY, p.rotZ);
  // The centre goes in after the turns, so they act on the arm's direction only, and transforming
  // an arm gives its world position directly.
  t->frame.m[3][0] = p.position.x;
  t->frame.m[3][1] = p.position.y;
  t->frame.m[3][2] = p.position.z;
  t->radius0 = p.radius0;
  t->radius1 = p.radius1;
  t->spread = p.spread;
  t->sweep = p.sweep;
  t->angle = p.angle;
  t->width0 = p.width0;
  t->width1 = p.width1;
  t->headColor = p.headColor;
  t->tailColor = p.tailColor;
}

namespace polyfx {

// Each substep shifts the history by one, writes a new tip at index 0 and then turns the arm. The
// sweep is in degrees per frame: 24 with 4 substeps gives tips 6 degrees apart. The radius is the
// same for all substeps of a frame, because age moves only in StepLifetime.
void UpdateTrail(TrailEffect* t) {
  if (!Advances(t, true)) return;
  const Vec3 centre{t->frame.m[3][0], t->frame.m[3][1], t->frame.m[3][2]};
  const float total = static_cast<float>(t->total > 0 ? t->total : 1);
  for (int32_t s = 0; s < t->substeps; ++s) {
    // Runs from the old end down, so each entry is copied before it is overwritten.
    for (int i = t->points; i >= 1; --i) {
      t->tips[i] = t->tips[i - 1];
      t->centers[i] = t->centers[i - 1];
    }
    const float r = t->radius0 + (t->radius1 - t->radius0) * static_cast<float>(t->age) / total;
    const Vec3 arm{r * SinDeg(t->angle), 0.0f, r * CosDeg(t->angle)};
    Vec3TransformPoint(&t->tips[0], &t->frame, &arm);
    t->centers[0] = centre;
    t->angle += t->sweep / static_cast<float>(t->substeps);
  }
  if (t->age == 0 && t->points >= 2) {
    // The ribbon starts folded onto its first point.
    for (int i = 1; i < t->points; ++i) {
      t->tips[i] = t->tips[0];
      t->centers[i] = t->centers[0];
    }
  }
  StepLifetime(t);
}

void DrawTrail(const TrailEffect& t) {
  // The fold in UpdateTrail stops below index points; the second step's shift fills that last
  // entry before anything is drawn. It also keeps the divisor d at 1 or more.
  if (t.age <= 1) return;
  // At most 31 points gives 32 pairs, which is exactly 64 vertices.
  gfx::Vertex3D v[2 * kTrailHistory];
  const int n = t.age < t.points ? t.age : t.points;
  const float points = static_cast<float>(t.points);
  float c[4], tail[4], dc[4];
  Channels(c, t.headColor);
  Channels(tail, t.tailColor);
  const float d = static_cast<float>(t.age < t.points ? t.age - 1 : t.points);
  for (int k = 0; k < 4; ++k) dc[k] = (tail[k] - c[k]) / d;
  const bool taper = (t.flags & TrailTaper) != 0;
  const bool upright = (t.flags & TrailUpright) != 0;
  // This bit is also PolyFaceCamera, which only rings read.
  const bool textured = (t.flags & TrailTextured) != 0;
  float w = t.width0;
  // With n = 8 and widths 0 to 2, dw is 0.5: the width reaches 2 at point 4 and is back to 0 at
  // point 8.
  const float dw = taper ? (t.width1 - t.width0) / (static_cast<float>(n) / 2.0f)
                         : (t.width1 - t.width0) / static_cast<float>(n);
  int count = 0;
  for (int i = 0; i <= n; ++i) {
    // Alpha changes in a straight line, so the points dropped here lie at an end of the ribbon and
    // leave no gap inside it.
    if (c[0] > 0.0f) {
      const Vec3& tip = t.tips[i];
      Vec3 a, b;
      if (upright) {
        a = {tip.x, tip.y - w, tip.z};
        b = {tip.x, tip.y + w, tip.z};
      } else {
        Vec3 arm, mid, side, unit;
        Vec3Sub(&arm, &tip, &t.centers[i]);
        // The spread pushes points further out along their arm the older they are; a and b then
        // lie w to either side on that same line.
        const float out = 1.0f + t.spread * static_cast<float>(i) / points;
        Vec3Scale(&mid, &arm, out);
        Vec3Add(&mid, &tip, &mid);
        Vec3Normalize(&unit, &arm);
        Vec3Scale(&side, &unit, w);
        Vec3Sub(&a, &mid, &side);
        Vec3Add(&b, &mid, &side);
      }
      const uint32_t color = PackColorF(c[1], c[2], c[3], c[0] * t.fade);
      // Divided by the full point count, not n, so the texture does not slide while the ribbon is
      // still growing: of 20 points, point 10 has u = 2.5.
      const float u = textured ? 5.0f * static_cast<float>(i) / points : 0.0f;
      v[count++] = {a.x, a.y, a.z, color, u, 0.0f};
      v[count++] = {b.x, b.y, b.z, color, u, textured ? 1.5f * w : 0.0f};
    }
    for (int k = 0; k < 4; ++k) c[k] += dc[k];
    // With a taper the ribbon narrows again past its middle point.
    if (taper && i + 1 > n / 2) {
      w -= dw;
    } else {
      w += dw;
    }
  }
  // A strip needs two pairs to form a triangle; count - 2 is its triangle count.
  if (count < 3) return;
  for (int k = 0; k < t.repeat; ++k) {
    DrawPrimitive3D(0, v, count - 2, textured ? t.texture : nullptr, t.blend, PrimitiveTriangleStrip);
  }
}

}  // namespace polyfx

}  // namespace nimbrel
