/*
 * Thin wrappers that let the player's attack test reach the enemy pool, hit resolution and scoring
 * without including their headers.
 */
#include "player/player_enemies.h"

#include "enemy/enemy.h"
#include "enemy/enemy_moves.h"
#include "game/game.h"
#include "game/scoring.h"

namespace nimbrel {

Enemy* PlayerEnemySlot(int slot) {
  // TestAttack skips a null slot, so its loop may run past the end of the pool.
  if (slot < 0 || slot >= kEnemyCount) return nullptr;
  return &enemyPool[static_cast<size_t>(slot)];
}

bool PlayerEnemyAlive(const Enemy* enemy) { return (enemy->flags & EnemyAlive) != 0; }

const HitShape* PlayerEnemyBody(const Enemy* enemy) { return &enemy->bodyShape; }

void PlayerHitEnemy(Enemy* enemy, const AttackDef* attack, const HitShape* attackShape, int32_t damage) {
  HitEnemy(enemy, attack, attackShape, &enemy->bodyShape, damage, sceneFrame);
}

void PlayerScoreMultiHit(int32_t count) {
  AddScore(count * 2000);
  ShowHitNotice(NoticeMultiHit, count);
}

}  // namespace nimbrel
