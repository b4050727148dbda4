#include "enemy/separation.h"

#include <cmath>

#include "common/math.h"
#include "enemy/enemy.h"
#include "player/player.h"
#include "render/hit_shape.h"

namespace nimbrel {

namespace {

// A body as the pass sees it: where its owner keeps its position and floor, and
// its sphere's centre, taken once from the owner's world matrix of the last
// update (the pass never changes the matrices, so every pair sees the same centres).
struct Body {
  Vec3* position;
  const float* groundY;
  Vec3 centre;
  float radius;
};

bool TakesPart(const Enemy& e) {
  if (!(e.flags & EnemyAlive) || (e.flags & EnemyAnchored)) return false;
  return (e.bodyShape.flags & HitShapeInUse) && !(e.bodyShape.flags & HitShapeExcluded);
}

Body MakeBody(Vec3* position, const float* groundY, const HitShape& shape) {
  Body b{position, groundY, {}, shape.radius};
  HitShapeWorldA(&b.centre, &shape);
  return b;
}

void SeparatePair(const Body& a, const Body& b) {
  const float reach = a.radius + b.radius;
  // Bodies farther apart along x than their radii cannot overlap; the margin keeps
  // this shortcut on the safe side of the rounding in the distance below.
  if (std::fabs(a.centre.x - b.centre.x) > reach * 1.0001f) return;
  Vec3 ca = a.centre, cb = b.centre;
  float overlap = reach - Vec3Distance(&ca, &cb);
  if (overlap <= 0.0f) return;
  // Two bodies at the very same x would have no direction to part along when
  // their centres coincide: nudge them 0.01 apart first.
  if (a.position->x == b.position->x) {
    overlap -= 0.02f;
    ca.x -= 0.01f;
    cb.x += 0.01f;
    a.position->x -= 0.01f;
    b.position->x += 0.01f;
  }
  Vec3 d, diff;
  Vec3Sub(&diff, &ca, &cb);
  Vec3Normalize(&d, &diff);
  Vec3 push;
  Vec3Scale(&push, &d, overlap / 2.0f);
  Vec3Add(a.position, a.position, &push);
  Vec3Scale(&push, &d, -overlap / 2.0f);
  Vec3Add(b.position, b.position, &push);
  if (a.position->y < *a.groundY) a.position->y = *a.groundY;
  if (b.position->y < *b.groundY) b.position->y = *b.groundY;
}

}  // namespace

void SeparateBodies() {
  // The enemies that take part, in slot order.
  Body bodies[kEnemyCount];
  int count = 0;
  for (Enemy& e : enemyPool) {
    if (TakesPart(e)) bodies[count++] = MakeBody(&e.position, &e.groundY, e.bodyShape);
  }
  const Body heroine = MakeBody(&player.position, &player.groundY, player.bodyShape);
  for (int i = 0; i < count; ++i) SeparatePair(heroine, bodies[i]);
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) SeparatePair(bodies[i], bodies[j]);
  }
}

}  // namespace nimbrel
