// Ground-height ray tests against a floor of 2,048 triangles, the way the
// characters cast one straight down each frame.
#include <benchmark/benchmark.h>

#include <cmath>

#include "render/model.h"

namespace nimbrel {
namespace {

// A 32 x 32 grid of quads over 200 x 200 units with gentle hills.
Model MakeFloor() {
  Model m{};
  constexpr int kCells = 32;
  constexpr float kSize = 200.0f;
  for (int z = 0; z <= kCells; ++z) {
    for (int x = 0; x <= kCells; ++x) {
      const float wx = -kSize / 2 + kSize * x / kCells, wz = -kSize / 2 + kSize * z / kCells;
      m.positions.push_back({wx, std::sin(wx * 0.05f) * std::cos(wz * 0.05f) * 2.0f, wz});
    }
  }
  for (int z = 0; z < kCells; ++z) {
    for (int x = 0; x < kCells; ++x) {
      const uint16_t a = static_cast<uint16_t>(z * (kCells + 1) + x), b = static_cast<uint16_t>(a + kCells + 1);
      // Clockwise seen from above: front faces look up.
      for (uint16_t i : {a, b, static_cast<uint16_t>(b + 1), a, static_cast<uint16_t>(b + 1),
                         static_cast<uint16_t>(a + 1)}) {
        m.indices.push_back(i);
      }
    }
  }
  return m;
}

void BM_RayHitModelDown(benchmark::State& state) {
  const Model floor = MakeFloor();
  const Vec3 down{0, -1, 0};
  float x = -90.0f;
  int64_t hits = 0;
  for (auto _ : state) {
    const Vec3 origin{x, 5.0f, x * 0.5f};
    Vec3 out;
    float distance = 10000.0f;
    hits += RayHitModel(&floor, &out, &origin, &down, &distance);
    benchmark::DoNotOptimize(out);
    x += 0.37f;
    if (x > 90.0f) x = -90.0f;
  }
  state.counters["triangles"] = static_cast<double>(floor.indices.size() / 3);
  state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RayHitModelDown);

}  // namespace
}  // namespace nimbrel
