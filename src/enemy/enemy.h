// The enemies: a pool of 128 sprite creatures driven by the move sets of
// enemy_moves.h. The spawner brings them in at the stage's ends or from the air;
// each one stands, walks to the flower at x = 0 and eats it until it is hit.
#pragma once

#include <array>
#include <cstdint>

#include "common/math.h"
#include "enemy/enemy_moves.h"
#include "render/hit_shape.h"

namespace nimbrel {

struct Texture;
struct ComboRecord;

constexpr int kEnemyCount = 128;

enum EnemyFlags : uint32_t {
  EnemyAlive = 1u << 0,
  EnemyDefeated = 1u << 1,  // life reached 0 and the defeat points were paid
  EnemyFacesRight = 1u << 2,
  EnemyAnchored = 1u << 3,  // copied every update from the frame's EnemyAnchors
};

struct Enemy {
  uint32_t flags;
  int32_t kind;              // always 0
  Texture* texture;          // the ENEMY01 sheet (4 x 2 cells)
  Matrix world;              // identity rotation; translation = position after each update
  Vec3 position;
  float groundY;             // floor height under the enemy
  float velocityY;
  float rotation;            // degrees
  float fade;                // opacity 0..1
  int32_t life;
  HitShape bodyShape;        // sphere at world * (0, 1, 0), radius 0.5
  const EnemyFrame* frame;
  int32_t move;
  int32_t previousMove;
  int32_t frameIndex;
  int32_t frameTime;         // 0 on a frame's first update
  HitShape attackShape;      // the enemy's own attack while it flies
  const AttackDef* attack;
  int32_t attackTime;
  const Enemy* hitList[kEnemyCount];  // by slot: the enemy already hit by the active attack
  int32_t launchStamp;       // stamp of the hit that last launched it; 0 while it walks
  ComboRecord* combo;        // its open combo, or none
};

using EnemyPool = std::array<Enemy, kEnemyCount>;
extern EnemyPool enemyPool;

void SetEnemyMove(Enemy* enemy, int32_t set);
void SetEnemyFrame(Enemy* enemy, int32_t n);
void KillEnemy(Enemy* enemy);
void RemoveEnemy(Enemy* enemy);

void EnemiesInit();
void EnemiesFree();
void ClearEnemies();
// The first free slot, or none when all 128 are alive.
Enemy* SpawnEnemy(int32_t kind, const Vec3* position);
void SpawnTick();
void EnemiesUpdate();
void EnemiesDraw();

// The spawner's tables, by spawn level and type.
int32_t SpawnLevel();
int32_t SpawnType();
int32_t SpawnCap(int32_t level, int32_t type);
int32_t SpawnInterval(int32_t level, int32_t type, int32_t liveEnemies, bool night);

}  // namespace nimbrel
