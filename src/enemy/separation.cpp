#include "enemy/separation.h"

#include "common/math.h"
#include "enemy/enemy.h"
#include "player/player.h"
#include "render/hit_shape.h"

namespace nimbrel {

namespace {

// A body as the pass sees it: where its owner keeps its position and floor, and
// its sphere (whose centre comes from the owner's world matrix of the last update).
struct Body {
  Vec3* position;
  const float* groundY;
  const HitShape* shape;
};

bool TakesPart(const Enemy& e) {
  if (!(e.flags & EnemyAlive) || (e.flags & EnemyAnchored)) return false;
  return (e.bodyShape.flags & HitShapeInUse) && !(e.bodyShape.flags & HitShapeExcluded);
}

Body EnemyBody(Enemy& e) { return Body{&e.position, &e.groundY, &e.bodyShape}; }

void SeparatePair(const Body& a, const Body& b) {
  Vec3 ca, cb;
  HitShapeWorldA(&ca, a.shape);
  HitShapeWorldA(&cb, b.shape);
  float overlap = a.shape->radius + b.shape->radius - Vec3Distance(&ca, &cb);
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
  const Body heroine{&player.position, &player.groundY, &player.bodyShape};
  for (Enemy& e : enemyPool) {
    if (TakesPart(e)) SeparatePair(heroine, EnemyBody(e));
  }
  for (int i = 0; i < kEnemyCount; ++i) {
    if (!TakesPart(enemyPool[i])) continue;
    for (int j = i + 1; j < kEnemyCount; ++j) {
      if (TakesPart(enemyPool[j])) SeparatePair(EnemyBody(enemyPool[i]), EnemyBody(enemyPool[j]));
    }
  }
}

}  // namespace nimbrel
