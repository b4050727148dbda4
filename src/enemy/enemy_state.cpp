/*
 * Feeds the enemy pool into a hasher one field at a time rather than as raw struct bytes, which
 * keeps padding and addresses out. No flag is tested, so slots not in use go in as well.
 */
#include "enemy/enemy_state.h"

#include "app/headless_state.h"
#include "enemy/enemy.h"
#include "game/scoring.h"
#include "player/player.h"

namespace nimbrel {

namespace {

// Null gives -1 and a pointer outside the first count elements gives -2, so neither can be
// mistaken for a real index; a pointer to table[3] gives 3.
template <typename T, typename Table>
int32_t IndexIn(const T* item, const Table& table, int32_t count) {
  if (!item) return -1;
  const auto offset = item - &table[0];
  return offset >= 0 && offset < count ? static_cast<int32_t>(offset) : -2;
}

void AddShape(StateHasher& h, const HitShape& s) {
  h.Add(s.flags);
  h.Add(s.pointA);
  h.Add(s.pointB);
  h.Add(s.radius);
}

}  // namespace

void AddEnemyPoolToDigest(StateHasher& h) {
  for (const Enemy& e : enemyPool) {
    h.Add(e.flags);
    h.Add(e.kind);
    h.Add(e.world);
    h.Add(e.position);
    h.Add(e.groundY);
    h.Add(e.velocityY);
    h.Add(e.rotation);
    h.Add(e.fade);
    h.Add(e.life);
    AddShape(h, e.bodyShape);
    h.Add(IndexIn(e.frame, EnemyMoves, static_cast<int32_t>(EnemyMoves.size())));
    h.Add(e.move);
    h.Add(e.previousMove);
    h.Add(e.frameIndex);
    h.Add(e.frameTime);
    AddShape(h, e.attackShape);
    h.Add(IndexIn(e.attack, EnemyAttacks, kEnemyAttackCount));
    h.Add(e.attackTime);
    for (const Enemy* hit : e.hitList) h.Add(IndexIn(hit, enemyPool, kEnemyCount));
    h.Add(e.launchStamp);
    h.Add(IndexIn(e.combo, player.combos, kPlayerComboCount));
  }
}

}  // namespace nimbrel
