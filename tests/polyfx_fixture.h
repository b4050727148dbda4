// Shared set-up of the polygon effect tests: a recording device, a camera at
// (0, 0, -10) looking along +z, empty pools and a frame-copy texture.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "common/math.h"
#include "effects/effect3d.h"
#include "files/settings.h"
#include "game/game.h"
#include "global_records.h"
#include "platform/null/recording_device.h"
#include "polyfx/polyfx.h"
#include "render/device.h"
#include "render/texture.h"

namespace nimbrel {

// Gives each test a fresh recording device and cleared effect pools, and releases them afterwards.
// A test spawns records, steps them with Update and reads the result either from the pool arrays
// or from the draws that Pass returns. The pools, settings and texture pointers are globals that
// tests change, so SetUp puts them into a known state before the body runs.
class PolyFxTest : public GlobalRecordsTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateRenderDevice(&device, false), 1);
    SetProjection(0.7853982f, 1.0f, 100.0f);
    SetViewCamera({0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 0.0f);
    gameState = GameState{};
    settings.configFlags = 0;
    ClearEffects3D();
    ClearPolyEffects();
    screen = Texture{0, device.CreateRenderTarget(1024, 512), 1024, 512};
    trailImage = Texture{0, device.CreateTexture(2, 2, kWhite, false), 2, 2};
    ScreenTexture = &screen;
    effectImages[1] = &trailImage;
    // Drops what the set-up itself logged, so a test that reads the device sees only its own
    // calls.
    device.ClearLog();
  }
  void TearDown() override {
    ClearPolyEffects();
    ClearEffects3D();
    ReleaseRenderDevice();
  }

  static void Update(int frames) {
    for (int i = 0; i < frames; ++i) UpdatePolyEffects();
  }

  // The 3D primitives one pass draws.
  std::vector<RecordedDraw> Pass(int32_t pass) {
    // Without this a second call would also return the draws of the first, and AllPasses would
    // count pass 0 three times.
    device.ClearLog();
    DrawEffects(pass);
    std::vector<RecordedDraw> out;
    for (const RecordedDraw& d : device.Draws()) {
      if (d.kind == DrawKind::Primitive3D) out.push_back(d);
    }
    return out;
  }
  // Every pass, in order.
  std::vector<RecordedDraw> AllPasses() {
    std::vector<RecordedDraw> out;
    for (int32_t pass = 0; pass < 3; ++pass) {
      for (const RecordedDraw& d : Pass(pass)) out.push_back(d);
    }
    return out;
  }

  // A plain additive ring: 8 segments, radii 1-2 growing to 2-3, fade-out only.
  static RingParams PlainRing() {
    // Zeroing leaves no delay, fade-in, flags, texture or rotation, so the life is 0 + 8 + 12 = 20
    // frames and the first update already shows the ring at full strength.
    RingParams p{};
    p.blend = 1;
    p.segments = 8;
    p.innerRadius0 = 1;
    p.outerRadius0 = 2;
    p.innerRadius1 = 2;
    p.outerRadius1 = 3;
    p.innerColor = 0xFF102030;
    p.outerColor = 0xFF405060;
    p.refraction = 1.0f;
    p.hold = 8;
    p.fadeOut = 12;
    p.repeat = 1;
    return p;
  }

  static constexpr uint8_t kWhite[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                         255, 255, 255, 255, 255, 255, 255, 255};

  RecordingDevice device;
  Texture screen{};
  Texture trailImage{};
};

inline float Distance(const gfx::Vertex3D& v, const Vec3& p) {
  const Vec3 a{v.x, v.y, v.z};
  return Vec3Distance(&a, &p);
}

}  // namespace nimbrel
