#include "render/hit_shape.h"

#include <cstring>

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
  return 0;
}

int32_t DrawHitShape(const HitShape* shape) { return 0; }

}  // namespace nimbrel
