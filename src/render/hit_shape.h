// Hit shapes: the spheres and capsules that bodies and attacks collide with.
// Points are in the owner's local space and reach world space through a matrix
// the owner keeps current (usually its model's world matrix).
#pragma once

#include <cstdint>

#include "common/math.h"

namespace nimbrel {

enum HitShapeFlag : uint32_t {
  HitShapeInUse = 1,
  HitShapeKindAttack = 2,  // kind bits only pick the debug colour
  HitShapeKindBody = 4,
  HitShapeExcluded = 8,  // left out of every test
  HitShapeSphere = 16,
  HitShapeCapsule = 32,
};

struct HitShape {
  uint32_t flags;
  const Matrix* matrixA;  // carries pointA into world space; none counts as identity
  Vec3 pointA;            // sphere centre, or first end of the capsule axis
  const Matrix* matrixB;  // carries pointB
  Vec3 pointB;            // second end of the capsule axis (spheres ignore it)
  float radius;
};

// Copies the template into a slot that is not armed and sets its in-use bit: 1.
// An armed slot stays as it is: 0.
int32_t ArmHitShape(HitShape* slot, const HitShape* shape);
// Zeroes every field of the slot.
void DisarmHitShape(HitShape* slot);
// 1 overlap, 0 apart, -1 when either shape is excluded, not in use, or of no kind.
int32_t HitShapesTouch(const HitShape* a, const HitShape* b);
// Draws the shape as camera-facing circles (and side lines for a capsule); 1 if drawn.
int32_t DrawHitShape(const HitShape* shape);

// World positions of the shape's two points.
void HitShapeWorldA(Vec3* out, const HitShape* shape);
void HitShapeWorldB(Vec3* out, const HitShape* shape);

}  // namespace nimbrel
