// Shared set-up of the enemy tests: a cleared game state, pool and effect pools,
// the heroine at the origin, no floor model, and a screen projection that maps
// x = -10..10 across the 640-pixel screen (x = 8 shows at 576, x = 12 lies off it).
#pragma once

#include <gtest/gtest.h>

#include "common/math.h"
#include "effects/effect2d.h"
#include "effects/effect3d.h"
#include "enemy/enemy.h"
#include "files/settings.h"
#include "game/game.h"
#include "global_records.h"
#include "player/player.h"
#include "polyfx/polyfx.h"
#include "stage/stage.h"

namespace nimbrel {

class EnemyTest : public GlobalRecordsTest {
 protected:
  void SetUp() override {
    settings.difficulty = 2;
    settings.configFlags = 0;
    BuildSineTable();
    SeedRandom(1);
    gameState = GameState{};
    RunFlags = 0;
    sceneFrame = 0;
    stage.floorModel = nullptr;
    ClearEffects2D();
    ClearEffects3D();
    ClearPolyEffects();
    PlayerInit();
    ClearEnemies();
    Matrix view, projection;
    MatrixIdentity(&view);
    MatrixScaling(&projection, 0.1f, 0.1f, 1.0f);
    SetScreenProjection(&view, &projection);
  }
  void TearDown() override {
    ClearEnemies();
    PlayerFree();
  }

  static Enemy* Spawn(float x, float y = 0.0f) {
    const Vec3 at{x, y, 0.0f};
    return SpawnEnemy(0, &at);
  }
  static void Run(int updates) {
    for (int i = 0; i < updates; ++i) EnemiesUpdate();
  }
  static int SlotOf(const Enemy* e) { return static_cast<int>(e - enemyPool.data()); }
};

}  // namespace nimbrel
