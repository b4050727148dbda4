// One game frame at full load on the generated assets: 128 enemies alive on the
// last day's floor, 512 3D effects, every polygon pool full and 128 2D effects.
// The logic frame (GameUpdate on the recording device) is budgeted at 0.25 ms,
// the drawn frame (GameUpdate and GameDraw on the offscreen GL device, read back
// so the rasteriser's work is counted) at 8 ms. Every iteration starts from the
// same pools.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/math.h"
#include "effects/effect2d.h"
#include "effects/effect3d.h"
#include "enemy/enemy.h"
#include "files/settings.h"
#include "game/game.h"
#include "platform/gl/gl_device.h"
#include "platform/null/recording_device.h"
#include "platform/platform.h"
#include "player/player.h"
#include "polyfx/polyfx.h"
#include "render/device.h"
#include "render/texture.h"

namespace nimbrel {
namespace {

constexpr int32_t kForever = 1 << 30;

// The build's runtime folder holds DATA/ next to bench/.
std::filesystem::path RuntimeFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path().parent_path();
}

template <typename T, size_t N>
int Live(const T (&pool)[N], bool (*live)(const T&)) {
  int n = 0;
  for (const T& e : pool) n += live(e) ? 1 : 0;
  return n;
}

void FillEverything() {
  ClearEnemies();
  for (int i = 0; i < kEnemyCount; ++i) {
    const Vec3 at{-6.0f + 12.0f * static_cast<float>(i) / kEnemyCount, (i % 8 == 0) ? 2.0f : 0.0f, 0.0f};
    Enemy* e = SpawnEnemy(0, &at);
    if (!e) break;
    if (i % 8 == 0) SetEnemyMove(e, EnemyFlungBack);
    else if (i % 4 == 1) SetEnemyMove(e, EnemyEat);
    else if (i % 2 == 0) SetEnemyMove(e, EnemyWalk);
  }
  // Every script in turn until the pools are full (short scripts free their slots
  // again, long ones stay).
  for (int round = 0; round < 64; ++round) {
    for (int s = 0; s < kEffect3DScriptCount; ++s) {
      const Vec3 at{-4.0f + 0.17f * static_cast<float>(s), 1.0f, 0.0f};
      SpawnEffect3D(4, s, s % kEffectMeshCount, &at);
    }
    for (int s = 0; s < kEffect2DScriptCount; ++s) SpawnEffect2D(static_cast<int16_t>(s), 320, 240, 0);
  }
  const Vec3 at{0, 1, 0};
  for (int i = 0; i < kRingSlots; ++i) {
    RingParams p = RingSetParams(kR11, at);
    p.flags |= PolyFaceCamera;
    p.segments = 64;
    p.delay = 0;
    p.hold = kForever;
    SpawnRing(p);
  }
  for (int i = 0; i < kDiscSlots; ++i) {
    DiscParams p = DiscSetParams(i % 2 ? kD1 : kD4, at);
    p.hold = kForever;
    SpawnDisc(p);
  }
  for (int i = 0; i < kTrailSlots; ++i) {
    TrailParams p = TrailSetParams(kT15, at, 22.5f * static_cast<float>(i));
    p.hold = kForever;
    SpawnTrail(p);
  }
  for (int i = 0; i < kLensSlots; ++i) {
    LensParams p = LensSetParams(at);
    p.hold = kForever;
    SpawnLens(p);
  }
}

// Everything a frame changes, kept to put back before each iteration.
struct Snapshot {
  std::vector<uint8_t> bytes;
  template <typename T>
  void Keep(const T& record) {
    const auto* p = reinterpret_cast<const uint8_t*>(&record);
    bytes.insert(bytes.end(), p, p + sizeof record);
  }
  template <typename T>
  size_t Restore(T& record, size_t at) const {
    std::memcpy(static_cast<void*>(&record), bytes.data() + at, sizeof record);
    return at + sizeof record;
  }
};

Snapshot Take() {
  Snapshot s;
  s.Keep(enemyPool);
  s.Keep(player);
  s.Keep(effects3D);
  s.Keep(effects2D);
  s.Keep(ringEffects);
  s.Keep(discEffects);
  s.Keep(trailEffects);
  s.Keep(lensEffects);
  s.Keep(gameState);
  return s;
}

void Restore(const Snapshot& s) {
  size_t at = s.Restore(enemyPool, 0);
  at = s.Restore(player, at);
  at = s.Restore(effects3D, at);
  at = s.Restore(effects2D, at);
  at = s.Restore(ringEffects, at);
  at = s.Restore(discEffects, at);
  at = s.Restore(trailEffects, at);
  at = s.Restore(lensEffects, at);
  s.Restore(gameState, at);
}

// Arguments: 0 the logic frame on the recording device, 1 the drawn frame on GL.
void BM_GameFrameFullLoad(benchmark::State& state) {
  const bool drawn = state.range(0) == 1;
  const std::filesystem::path runtime = RuntimeFolder();
  if (runtime.empty() || !std::filesystem::exists(runtime / "DATA" / "Image.pac")) {
    state.SkipWithError("the build has no generated DATA folder");
    return;
  }
  std::error_code ec;
  const std::filesystem::path old = std::filesystem::current_path(ec);
  std::filesystem::current_path(runtime, ec);

  std::unique_ptr<gfx::Device> device;
  std::string error;
  if (drawn) {
    device = CreateOffscreenGLDevice(&error);
  } else {
    auto recording = std::make_unique<RecordingDevice>();
    recording->SetLogging(false);
    device = std::move(recording);
  }
  if (!device) {
    state.SkipWithError(("no graphics device: " + error).c_str());
    std::filesystem::current_path(old, ec);
    return;
  }
  platform.device = device.get();
  CreateRenderDevice(device.get(), false);
  BuildSineTable();
  SetDefaultSettings(settings);
  SeedRandom(1);
  RunFlags = 0;
  GameInit(3);
  gameState.phase = PhaseBattle;
  gameState.phaseTimer = 1000;
  gameState.flowerLifeMax = 3000;
  gameState.flowerLife = 1 << 30;
  for (int i = 0; i < 300; ++i) GameUpdate();  // the day's stage and music settle
  gameState.phase = PhaseBattle;
  gameState.phaseTimer = 1000;
  FillEverything();
  const Snapshot start = Take();
  const uint32_t random = RandomState();
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    state.PauseTiming();
    Restore(start);
    SetRandomState(random);
    state.ResumeTiming();
    GameUpdate();
    if (drawn) {
      device->BeginScene();
      GameDraw();
      device->EndScene();
      device->ReadBackBuffer(pixels);
    }
    benchmark::ClobberMemory();
  }
  Restore(start);
  state.counters["enemies"] = Live<Enemy, kEnemyCount>(*reinterpret_cast<Enemy(*)[kEnemyCount]>(enemyPool.data()),
                                                      [](const Enemy& e) { return (e.flags & EnemyAlive) != 0; });
  state.counters["effects3d"] = Live(effects3D, +[](const Effect3D& e) { return e.script >= 0; });
  state.counters["effects2d"] = Live(effects2D, +[](const Effect2D& e) { return e.script >= 0; });
  state.counters["rings"] = Live(ringEffects, +[](const RingEffect& e) { return e.state != PolyFree; });
  GameTeardown();
  ReleaseRenderDevice();
  platform.device = nullptr;
  std::filesystem::current_path(old, ec);
}
BENCHMARK(BM_GameFrameFullLoad)->ArgName("drawn")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nimbrel
