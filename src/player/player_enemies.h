// The heroine's side of the enemies and the score: every call the attack test
// makes into the enemy pool, the hit resolution and the scoring goes through here.
#pragma once

#include <cstdint>

namespace nimbrel {

struct Enemy;
struct AttackDef;
struct HitShape;

// Slot 0..127 of the enemy pool.
Enemy* PlayerEnemySlot(int slot);
bool PlayerEnemyAlive(const Enemy* enemy);
const HitShape* PlayerEnemyBody(const Enemy* enemy);
// HitEnemy with the heroine's stamp (the scene frame).
void PlayerHitEnemy(Enemy* enemy, const AttackDef* attack, const HitShape* attackShape, int32_t damage);
// 2000 points per enemy caught in this update and the multi-hit notice.
void PlayerScoreMultiHit(int32_t count);

}  // namespace nimbrel
