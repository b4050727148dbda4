// One logic frame of full effect pools: all 512 3D instances and all 128 2D records.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "common/math.h"
#include "effects/effect2d.h"
#include "effects/effect3d.h"

namespace nimbrel {
namespace {

// The scripts the game starts itself (the rest run only as children).
constexpr int kStarted3D[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21,
                              22, 23, 25, 26, 27, 29, 31, 32, 33, 34, 35, 36, 39, 40, 41, 42, 44, 47};

// Seeds the random generator before spawning, so the random turns are drawn from the same starting
// state on each run.
void FillPools() {
  BuildSineTable();
  SeedRandom(1);
  ClearEffects3D();
  ClearEffects2D();
  Vec3 at{0, 1, 0};
  // The loop has no bound of its own and ends when a spawn is refused. The 38 listed scripts
  // repeat, so i = 38 starts script 1 again.
  for (size_t i = 0;; ++i) {
    int script = kStarted3D[i % (sizeof(kStarted3D) / sizeof(kStarted3D[0]))];
    if (!SpawnEffect3DTurned(1, script, static_cast<int>(i % 10), &at, Vec3{0, kRandomAngle, 0})) break;
  }
  // Scripts run from 3 to 31, and i = 29 comes back to 3.
  for (int i = 0; i < kEffect2DCount; ++i) SpawnEffect2D(static_cast<int16_t>(3 + i % 29), 320, 240, 0);
}

void BM_UpdateFullEffectPools(benchmark::State& state) {
  FillPools();
  std::vector<uint8_t> saved3D(sizeof(effects3D)), saved2D(sizeof(effects2D));
  std::memcpy(saved3D.data(), effects3D, sizeof(effects3D));
  std::memcpy(saved2D.data(), effects2D, sizeof(effects2D));
  uint32_t random = RandomState();
  for (auto _ : state) {
    // Updating changes the pools, so the full ones are copied back, untimed, with the random state
    // that goes with them. Otherwise later iterations would measure whatever the earlier ones
    // left.
    state.PauseTiming();
    std::memcpy(effects3D, saved3D.data(), sizeof(effects3D));
    std::memcpy(effects2D, saved2D.data(), sizeof(effects2D));
    SetRandomState(random);
    state.ResumeTiming();
    UpdateEffects2D();
    UpdateEffects3D();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_UpdateFullEffectPools);

}  // namespace
}  // namespace nimbrel
