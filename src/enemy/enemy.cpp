#include "enemy/enemy.h"

namespace nimbrel {

EnemyPool enemyPool;

void SetEnemyMove(Enemy*, int32_t) {}
void SetEnemyFrame(Enemy*, int32_t) {}
void KillEnemy(Enemy*) {}
void RemoveEnemy(Enemy*) {}
void EnemiesInit() {}
void EnemiesFree() {}
void ClearEnemies() {}
Enemy* SpawnEnemy(int32_t, const Vec3*) { return nullptr; }
void SpawnTick() {}
void EnemiesUpdate() {}
void EnemiesDraw() {}
int32_t SpawnLevel() { return 0; }
int32_t SpawnType() { return 2; }
int32_t SpawnCap(int32_t, int32_t) { return 0; }
int32_t SpawnInterval(int32_t, int32_t, int32_t, bool) { return 0; }

}  // namespace nimbrel
