// One heroine update while an attack is armed: the frame engine, the ground ray
// against a floor model and the hit test against all 128 enemy slots.
#include <benchmark/benchmark.h>

#include <cstring>

#include "common/math.h"
#include "enemy/enemy.h"
#include "player/player.h"
#include "player/player_moves.h"
#include "render/model.h"
#include "stage/stage.h"

namespace nimbrel {
namespace {

// A floor strip of 64 squares across the stage, as a generated floor model has.
Model MakeFloor() {
  Model m{};
  for (int i = 0; i < 64; ++i) {
    const float x0 = -8.0f + 0.25f * static_cast<float>(i), x1 = x0 + 0.25f;
    const uint16_t base = static_cast<uint16_t>(m.positions.size());
    m.positions.insert(m.positions.end(), {{x0, 0, -2}, {x0, 0, 2}, {x1, 0, 2}, {x1, 0, -2}});
    for (uint16_t k : {0, 1, 2, 0, 2, 3}) m.indices.push_back(static_cast<uint16_t>(base + k));
  }
  return m;
}

void BM_PlayerUpdateArmedAgainstFullPool(benchmark::State& state) {
  BuildSineTable();
  Model floor = MakeFloor();
  stage.floorModel = &floor;
  ClearEnemies();
  // Every slot alive, all out of the sword's reach, so each update tests 128 bodies.
  for (int i = 0; i < kEnemyCount; ++i) {
    const Vec3 at{-8.0f + 0.125f * static_cast<float>(i % 128), 6.0f + static_cast<float>(i % 4), 0.0f};
    SpawnEnemy(0, &at);
  }
  PlayerInit();
  SetMove(8);
  SetMoveFrame(4);  // hovering with the blast frame's timing
  player.position.y = 3.0f;  // in the air, so no landing ends the bomber
  const Player saved = player;
  for (auto _ : state) {
    player = saved;
    player.attack = &PlayerAttacks[0];  // a small sphere: it tests every body and hits none
    player.attackShape.flags = HitShapeInUse | HitShapeKindAttack | HitShapeSphere;
    player.attackShape.matrixA = &player.world;
    player.attackShape.radius = PlayerAttacks[0].radius;
    player.frameTime = 1;  // not the first update: nothing new is armed or started
    PlayerUpdate();
    benchmark::DoNotOptimize(player.position);
  }
  PlayerFree();
  ClearEnemies();
  stage.floorModel = nullptr;
}
BENCHMARK(BM_PlayerUpdateArmedAgainstFullPool);

}  // namespace
}  // namespace nimbrel
