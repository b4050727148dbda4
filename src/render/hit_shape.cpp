#include "render/hit_shape.h"

#include <cstring>

#include "render/device.h"
#include "render/model.h"

namespace nimbrel {

namespace {

void WorldPoint(Vec3* out, const Matrix* m, const Vec3* p) {
  if (m == nullptr) {
    *out = *p;
    return;
  }
  Vec3TransformPoint(out, m, p);
}

// Closest distance between the segments p0-p1 and q0-q1 (degenerate segments are
// points).
float SegmentSegmentDistance(const Vec3* p0, const Vec3* p1, const Vec3* q0, const Vec3* q1) {
  Vec3 d1, d2, r;
  Vec3Sub(&d1, p1, p0);
  Vec3Sub(&d2, q1, q0);
  Vec3Sub(&r, p0, q0);
  const float a = Vec3Dot(&d1, &d1), e = Vec3Dot(&d2, &d2), f = Vec3Dot(&d2, &r);
  const float eps = 1e-12f;
  float s = 0.0f, t = 0.0f;
  auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
  if (a <= eps && e <= eps) {
    s = t = 0.0f;
  } else if (a <= eps) {
    t = clamp01(f / e);
  } else {
    const float c = Vec3Dot(&d1, &r);
    if (e <= eps) {
      s = clamp01(-c / a);
    } else {
      const float b = Vec3Dot(&d1, &d2);
      const float denom = a * e - b * b;
      s = denom > eps ? clamp01((b * f - c * e) / denom) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0.0f) {
        t = 0.0f;
        s = clamp01(-c / a);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = clamp01((b - c) / a);
      }
    }
  }
  Vec3 cp{p0->x + d1.x * s, p0->y + d1.y * s, p0->z + d1.z * s};
  Vec3 cq{q0->x + d2.x * t, q0->y + d2.y * t, q0->z + d2.z * t};
  return Vec3Distance(&cp, &cq);
}

bool Testable(const HitShape* s) {
  return s != nullptr && (s->flags & HitShapeInUse) != 0 && (s->flags & HitShapeExcluded) == 0;
}

}  // namespace

void HitShapeWorldA(Vec3* out, const HitShape* shape) { WorldPoint(out, shape->matrixA, &shape->pointA); }
void HitShapeWorldB(Vec3* out, const HitShape* shape) { WorldPoint(out, shape->matrixB, &shape->pointB); }

int32_t ArmHitShape(HitShape* slot, const HitShape* shape) {
  if (slot->flags & HitShapeInUse) return 0;
  *slot = *shape;
  slot->flags |= HitShapeInUse;
  return 1;
}

void DisarmHitShape(HitShape* slot) { std::memset(slot, 0, sizeof *slot); }

int32_t HitShapesTouch(const HitShape* a, const HitShape* b) {
  if (!Testable(a) || !Testable(b)) return -1;
  const bool sphereA = (a->flags & HitShapeSphere) != 0, sphereB = (b->flags & HitShapeSphere) != 0;
  const bool capsuleA = !sphereA && (a->flags & HitShapeCapsule) != 0;
  const bool capsuleB = !sphereB && (b->flags & HitShapeCapsule) != 0;
  if (sphereA && sphereB) {
    Vec3 pa, pb;
    HitShapeWorldA(&pa, a);
    HitShapeWorldA(&pb, b);
    return Vec3Distance(&pa, &pb) <= a->radius + b->radius ? 1 : 0;
  }
  if ((sphereA && capsuleB) || (capsuleA && sphereB)) {
    const HitShape* sphere = sphereA ? a : b;
    const HitShape* capsule = sphereA ? b : a;
    Vec3 p, ca, cb;
    HitShapeWorldA(&p, sphere);
    HitShapeWorldA(&ca, capsule);
    HitShapeWorldB(&cb, capsule);
    // The capsule's ends are flat here: a centre that projects beyond either end
    // never touches, however close it is.
    float d = PointSegmentDistance(&ca, &cb, &p);
    if (d < -10.0f) return 0;
    return d <= sphere->radius + capsule->radius ? 1 : 0;
  }
  if (capsuleA && capsuleB) {
    Vec3 a0, a1, b0, b1;
    HitShapeWorldA(&a0, a);
    HitShapeWorldB(&a1, a);
    HitShapeWorldA(&b0, b);
    HitShapeWorldB(&b1, b);
    return SegmentSegmentDistance(&a0, &a1, &b0, &b1) <= a->radius + b->radius ? 1 : 0;
  }
  return -1;
}

int32_t DrawHitShape(const HitShape* shape) {
  if (shape == nullptr || (shape->flags & HitShapeInUse) == 0) return 0;
  uint32_t color = 0xFF00FF00;
  if (shape->flags & HitShapeExcluded) {
    color = 0xFFFF00FF;
  } else if (shape->flags & HitShapeKindAttack) {
    color = 0xFFFF0000;
  } else if (shape->flags & HitShapeKindBody) {
    color = 0xFF0000FF;
  }
  Vec3 a;
  HitShapeWorldA(&a, shape);
  if (shape->flags & HitShapeSphere) {
    DrawCircle3D(&a, shape->radius, color);
    return 1;
  }
  if (shape->flags & HitShapeCapsule) {
    Vec3 b;
    HitShapeWorldB(&b, shape);
    // Side lines at the radius, across the view: camera forward x the shape's local X.
    Matrix inverseView = GetInverseView();
    Vec3 forward{inverseView.m[2][0], inverseView.m[2][1], inverseView.m[2][2]};
    Vec3 axisX{1, 0, 0};
    if (shape->matrixA != nullptr) axisX = Vec3{shape->matrixA->m[0][0], shape->matrixA->m[0][1], shape->matrixA->m[0][2]};
    Vec3 side, offset;
    Vec3Cross(&side, &forward, &axisX);
    Vec3Normalize(&side, &side);
    Vec3Scale(&offset, &side, shape->radius);
    Vec3 a0, b0, a1, b1;
    Vec3Add(&a0, &a, &offset);
    Vec3Add(&b0, &b, &offset);
    Vec3Sub(&a1, &a, &offset);
    Vec3Sub(&b1, &b, &offset);
    DrawLine3D(&a0, &b0, color, color);
    DrawLine3D(&a1, &b1, color, color);
    DrawCircle3D(&a, shape->radius, color);
    DrawCircle3D(&b, shape->radius, color);
    return 1;
  }
  return 0;
}

}  // namespace nimbrel
