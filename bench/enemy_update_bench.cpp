// One enemy frame of a full pool: EnemiesUpdate and SeparateBodies with all 128
// slots alive, standing, walking, eating and flying over the first stage's floor
// model from the generated asset set (a hilly stand-in floor when the build has
// no DATA folder).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/math.h"
#include "effects/effect2d.h"
#include "effects/effect3d.h"
#include "enemy/enemy.h"
#include "enemy/separation.h"
#include "files/settings.h"
#include "game/game.h"
#include "platform/null/recording_device.h"
#include "player/player.h"
#include "polyfx/polyfx.h"
#include "render/device.h"
#include "render/model.h"
#include "stage/stage.h"

namespace nimbrel {
namespace {

// The build's runtime folder holds DATA/ next to bench/.
std::filesystem::path RuntimeFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().parent_path();
}

Model MakeStandInFloor() {
  Model m{};
  constexpr int kCells = 32;
  constexpr float kSize = 40.0f;
  for (int z = 0; z <= kCells; ++z) {
    for (int x = 0; x <= kCells; ++x) {
      const float wx = -kSize / 2 + kSize * x / kCells, wz = -kSize / 2 + kSize * z / kCells;
      m.positions.push_back({wx, std::sin(wx * 0.3f) * 0.5f + 0.5f, wz});
    }
  }
  for (int z = 0; z < kCells; ++z) {
    for (int x = 0; x < kCells; ++x) {
      const uint16_t a = static_cast<uint16_t>(z * (kCells + 1) + x), b = static_cast<uint16_t>(a + kCells + 1);
      for (uint16_t i : {a, b, static_cast<uint16_t>(b + 1), a, static_cast<uint16_t>(b + 1),
                         static_cast<uint16_t>(a + 1)}) {
        m.indices.push_back(i);
      }
    }
  }
  return m;
}

// Every slot alive: one in eight flung (hitting the others), a quarter eating,
// the rest walking or standing, spread over the stage.
void FillPool() {
  ClearEnemies();
  for (int i = 0; i < kEnemyCount; ++i) {
    const float x = -8.0f + 16.0f * static_cast<float>(i) / kEnemyCount;
    const Vec3 at{x, (i % 8 == 0) ? 2.0f : 0.0f, 0.0f};
    Enemy* e = SpawnEnemy(0, &at);
    if (i % 8 == 0) SetEnemyMove(e, EnemyFlungBack);
    else if (i % 4 == 1) SetEnemyMove(e, EnemyEat);
    else if (i % 2 == 0) SetEnemyMove(e, EnemyWalk);
  }
  gameState.flowerLife = 1 << 30;
  for (int i = 0; i < 4; ++i) {  // settle onto the floor, arm the fliers' attacks
    EnemiesUpdate();
    SeparateBodies();
  }
}

void BM_EnemyFrameFullPool(benchmark::State& state) {
  BuildSineTable();
  SeedRandom(1);
  RecordingDevice device;
  CreateRenderDevice(&device, false);
  const Settings savedSettings = settings;
  settings.configFlags = static_cast<uint32_t>(state.range(0));
  gameState = GameState{};
  RunFlags = 0;
  Matrix view, projection;
  MatrixIdentity(&view);
  MatrixScaling(&projection, 0.1f, 0.1f, 1.0f);
  SetScreenProjection(&view, &projection);

  bool realFloor = false;
  const std::filesystem::path runtime = RuntimeFolder();
  std::error_code ec;
  const std::filesystem::path old = std::filesystem::current_path(ec);
  if (!runtime.empty() && std::filesystem::exists(runtime / "DATA" / "Image.pac")) {
    std::filesystem::current_path(runtime, ec);
    StageInit();
    std::filesystem::current_path(old, ec);
    realFloor = stage.floorModel != nullptr;
  }
  Model standIn = MakeStandInFloor();
  if (!realFloor) stage.floorModel = &standIn;

  ClearEffects2D();
  ClearEffects3D();
  ClearPolyEffects();
  PlayerInit();
  FillPool();

  // Each iteration starts from the same pool, heroine, score and effect pools.
  std::vector<uint8_t> pool(sizeof enemyPool), heroine(sizeof player), fx3(sizeof effects3D), fx2(sizeof effects2D);
  std::memcpy(pool.data(), &enemyPool, sizeof enemyPool);
  std::memcpy(heroine.data(), &player, sizeof player);
  std::memcpy(fx3.data(), effects3D, sizeof effects3D);
  std::memcpy(fx2.data(), effects2D, sizeof effects2D);
  const GameState game = gameState;
  const uint32_t random = RandomState();
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(&enemyPool, pool.data(), sizeof enemyPool);
    std::memcpy(&player, heroine.data(), sizeof player);
    std::memcpy(effects3D, fx3.data(), sizeof effects3D);
    std::memcpy(effects2D, fx2.data(), sizeof effects2D);
    ClearPolyEffects();
    gameState = game;
    SetRandomState(random);
    state.ResumeTiming();
    if (state.range(1) & 1) EnemiesUpdate();
    if (state.range(1) & 2) SeparateBodies();
    benchmark::ClobberMemory();
  }
  int alive = 0;
  for (const Enemy& e : enemyPool) alive += (e.flags & EnemyAlive) ? 1 : 0;
  state.counters["alive"] = alive;
  state.counters["real_floor"] = realFloor ? 1 : 0;
  state.counters["floor_triangles"] = static_cast<double>(stage.floorModel->indices.size() / 3);

  ClearEnemies();
  PlayerFree();
  if (realFloor) StageFree();
  stage.floorModel = nullptr;
  ReleaseRenderDevice();
  settings = savedSettings;
}
// Arguments: the settings' config flags (effects on or off), and which parts run:
// 1 EnemiesUpdate, 2 SeparateBodies, 3 both (the game frame).
BENCHMARK(BM_EnemyFrameFullPool)
    ->ArgNames({"configFlags", "parts"})
    ->Args({0, 3})
    ->Args({FlagNoEffects, 3})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nimbrel
