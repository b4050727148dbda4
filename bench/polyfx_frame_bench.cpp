// One frame of full polygon effect pools: 16 refracting 64-segment rings, 16
// discs, 16 trails of 31 points and 4 lenses, updated and then drawn in all
// three passes on the recording device (logging off, so only our own work and
// the device's state keeping count).
#include <benchmark/benchmark.h>

#include "common/math.h"
#include "effects/effect3d.h"
#include "files/settings.h"
#include "platform/null/recording_device.h"
#include "polyfx/polyfx.h"
#include "render/device.h"
#include "render/texture.h"

namespace nimbrel {
namespace {

constexpr int32_t kForever = 1 << 30;  // nothing expires while the benchmark runs

void FillPools(Texture* screen) {
  ClearPolyEffects();
  ClearEffects3D();
  const Vec3 at{0, 1, 0};
  for (int i = 0; i < kRingSlots; ++i) {
    RingParams p = RingSetParams(kR11, at);
    p.flags |= PolyFaceCamera;
    p.texture = screen;
    p.segments = 64;
    p.delay = 0;
    p.hold = kForever;
    SpawnRing(p);
  }
  for (int i = 0; i < kDiscSlots; ++i) {
    DiscParams p = DiscSetParams(i % 2 ? kD1 : kD4, at);
    p.texture = screen;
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

void BM_PolyEffectsFrame(benchmark::State& state) {
  BuildSineTable();
  settings.configFlags = 0;
  RecordingDevice device;
  device.SetLogging(false);
  CreateRenderDevice(&device, false);
  SetProjection(0.7853982f, 1.0f, 100.0f);
  SetViewCamera({0, 3, -12}, {0, 1, 0}, {0, 1, 0}, 0.0f);
  Texture screen{0, device.CreateRenderTarget(1024, 512), 1024, 512};
  FillPools(&screen);
  for (int i = 0; i < 40; ++i) UpdatePolyEffects();  // every trail at full length
  for (auto _ : state) {
    UpdatePolyEffects();
    for (int32_t pass = 0; pass < 3; ++pass) DrawEffects(pass);
    benchmark::ClobberMemory();
  }
  ClearPolyEffects();
  ReleaseRenderDevice();
}
BENCHMARK(BM_PolyEffectsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nimbrel
