#include "player/player_enemies.h"

namespace nimbrel {

// Placeholders until the enemy pool and the scoring operations are in the tree.
Enemy* PlayerEnemySlot(int) { return nullptr; }
bool PlayerEnemyAlive(const Enemy*) { return false; }
const HitShape* PlayerEnemyBody(const Enemy*) { return nullptr; }
void PlayerHitEnemy(Enemy*, const AttackDef*, const HitShape*, int32_t) {}
void PlayerScoreMultiHit(int32_t) {}

}  // namespace nimbrel
