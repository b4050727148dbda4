// The parameter sets the game starts: their columns and textures, the random
// tail colours of the hit trails, the arms derived from each other, and the
// random draws of the bomber blast's trails in their order.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "polyfx_fixture.h"

namespace nimbrel {
namespace {

using PolySets = PolyFxTest;

Vec3 Origin(const Matrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

TEST_F(PolySets, SetsKeepTheirColumnsAndSampleTheirTextures) {
  const Vec3 at{1, 2, 3};
  const RingParams r1 = RingSetParams(kR1, at);
  EXPECT_EQ(r1.texture, &screen);
  EXPECT_EQ(r1.blend, 1);
  EXPECT_FLOAT_EQ(r1.position.y, 2);
  // Inner 2 to 3 and outer 2.5 to 3.
  EXPECT_FLOAT_EQ(r1.innerRadius0, 2);
  EXPECT_FLOAT_EQ(r1.outerRadius0, 2.5f);
  EXPECT_FLOAT_EQ(r1.innerRadius1, 3);
  EXPECT_FLOAT_EQ(r1.outerRadius1, 3);
  const DiscParams d2 = DiscSetParams(kD2, at);
  EXPECT_EQ(d2.texture, &screen);
  EXPECT_EQ(d2.blend, 16);
  EXPECT_EQ(d2.centerColor, 0xE0FFFFFFu);
  EXPECT_EQ(d2.rimColor, 0xC0000000u);
  const TrailParams t11 = TrailSetParams(kT11, at, 33);
  EXPECT_EQ(t11.texture, &trailImage);
  EXPECT_FLOAT_EQ(t11.angle, 33);
  EXPECT_FLOAT_EQ(t11.width0, 0.01f);
  EXPECT_FLOAT_EQ(t11.width1, 0.15f);
  const LensParams lens = LensSetParams(at);
  EXPECT_EQ(lens.texture, &screen);
  EXPECT_EQ(lens.blend, 16);
  EXPECT_FLOAT_EQ(lens.radius0, 4);
  EXPECT_FLOAT_EQ(lens.radius1, 3);

  // The whole bomber charge lands in its passes: the lens and D2 blend, D3, R8
  // and the sixteen trails add.
  const Vec3 p{0, 1, 0};
  SpawnLensSet({p.x, p.y + 1, p.z});
  SpawnDiscSet(kD2, p);
  SpawnDiscSet(kD3, p);
  SpawnRingSet(kR8, p);
  SpawnTrailsT9T10(p, 0);
  SpawnTrailsT11T12(p, 0);
  int trails = 0;
  for (const TrailEffect& t : trailEffects) trails += t.state != PolyFree;
  EXPECT_EQ(trails, 16);
  Update(22);  // past the 21-frame delay of R8 and the 11 of D3
  EXPECT_EQ(Pass(0).size(), 3u);  // the lens's fan and strip, D2
  EXPECT_EQ(Pass(1).size(), 1u + 1u + 16u);
}

TEST_F(PolySets, HitTrailTailColoursFollowTheDrawnValue) {
  struct Table {
    uint32_t (*draw)();
    int32_t range;
    std::vector<uint32_t> colours;  // by hundreds; the last takes the rest
  };
  const Table tables[] = {
      {DrawTrailTailT1, 600, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFF00, 0x00FF00FF, 0x0000FFFF}},
      {DrawTrailTailT2T3, 500, {0x00FF0000, 0x0000FF00, 0x00FFFF00, 0x00FF00FF, 0x0000FFFF}},
  };
  for (const Table& t : tables) {
    SCOPED_TRACE(t.range);
    std::set<uint32_t> seen;
    SeedRandom(5);
    for (int i = 0; i < 300; ++i) {
      const uint32_t before = RandomState();
      const int32_t r = RandomInt(0, t.range);
      const uint32_t after = RandomState();
      SetRandomState(before);
      const uint32_t colour = t.draw();
      EXPECT_EQ(RandomState(), after);  // one draw
      const size_t band = std::min(static_cast<size_t>(r / 100), t.colours.size() - 1);
      ASSERT_EQ(colour, t.colours[band]) << "drawn " << r;
      seen.insert(colour);
    }
    EXPECT_EQ(seen.size(), t.colours.size());
  }
}

TEST_F(PolySets, HitEffectFourTiltsItsTrailsAndRingAlike) {
  const Vec3 h{1, 1, 0};
  SpawnTrailsT2T3(h, 0x00FF00FF, -15, 100);
  SpawnRingR3(h, -15, 0x00FF00FF);
  ASSERT_EQ(trailEffects[1].state, PolyWaiting);
  EXPECT_FLOAT_EQ(trailEffects[0].angle, 100);
  EXPECT_FLOAT_EQ(trailEffects[1].angle, 280);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(trailEffects[i].tailColor, 0x00FF00FFu);
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) {
        EXPECT_FLOAT_EQ(trailEffects[i].frame.m[row][col], ringEffects[0].orientation.m[row][col]);
      }
    }
    const Vec3 o = Origin(trailEffects[i].frame);
    EXPECT_FLOAT_EQ(o.x, 1);
    EXPECT_FLOAT_EQ(o.y, 1);
  }
  EXPECT_EQ(ringEffects[0].innerColor, 0x00FF00FFu);
  // -15 about X then -15 about Z, as the row reads.
  Matrix rx, rz, want;
  MatrixRotationX(&rx, -15 * 0.017453292f);
  MatrixRotationZ(&rz, -15 * 0.017453292f);
  MatrixMultiply(&want, &rx, &rz);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) EXPECT_NEAR(ringEffects[0].orientation.m[row][col], want.m[row][col], 1e-6f);
  }
}

TEST_F(PolySets, DerivedArmsStepFromTheArmBefore) {
  const Vec3 p{0, 0, 0};
  // Enemy blast: five arms 72 degrees and 2 frames apart.
  SpawnTrailsT4T8(p, 10);
  const uint32_t blastHeads[] = {0xFFFFC0C0, 0xFFC0FFC0, 0xFFC0C0FF, 0xFFFFFFC0, 0xFFC0FFFF};
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(trailEffects[i].angle, 10 + 72.0f * i);
    EXPECT_EQ(trailEffects[i].delay, 2 * i);
    EXPECT_EQ(trailEffects[i].headColor, blastHeads[i]);
  }
  // Bomber charge: T9 and three arms 90 degrees on, green, blue, yellow.
  ClearPolyEffects();
  SpawnTrailsT9T10(p, 5);
  const uint32_t chargeHeads[] = {0xC0FFC0C0, 0xC0C0FFC0, 0xC0C0C0FF, 0xC0FFFFC0};
  const uint32_t chargeTails[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFF00};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(trailEffects[i].angle, 5 + 90.0f * i);
    EXPECT_EQ(trailEffects[i].headColor, chargeHeads[i]);
    EXPECT_EQ(trailEffects[i].tailColor, chargeTails[i]);
    EXPECT_FLOAT_EQ(trailEffects[i].radius1, 0);
  }
  EXPECT_EQ(trailEffects[4].state, PolyFree);
  // T11 and eleven arms, each a little longer and thinner, turned 77 degrees
  // about X and Y and 30 degrees on, through the colour cycle.
  ClearPolyEffects();
  SpawnTrailsT11T12(p, 0);
  EXPECT_EQ(trailEffects[11].state, PolyWaiting);
  EXPECT_EQ(trailEffects[12].state, PolyFree);
  const uint32_t cycleHeads[] = {0xFFC0FFC0, 0xFFC0C0FF, 0xFFFFFFC0, 0xFFC0FFFF, 0xFFFFC0C0};
  for (int i = 0; i <= 10; ++i) {
    SCOPED_TRACE(i);
    const TrailEffect& t = trailEffects[i + 1];
    EXPECT_NEAR(t.radius0, 1 + 0.04f * (i + 1), 1e-5f);
    EXPECT_NEAR(t.radius1, 1.2f + 0.04f * (i + 1), 1e-5f);
    EXPECT_NEAR(t.width1, 0.15f - 0.013f * (i + 1), 1e-5f);
    EXPECT_FLOAT_EQ(t.angle, 30.0f * (i + 1));
    EXPECT_EQ(t.headColor, cycleHeads[i % 5]);
    EXPECT_EQ(t.tailColor & 0xFF000000u, 0xFF000000u);
  }
  // The third arm turns (90 + 154) about X, then 154 about Y.
  Matrix rx, ry, want;
  MatrixRotationX(&rx, 244 * 0.017453292f);
  MatrixRotationY(&ry, 154 * 0.017453292f);
  MatrixMultiply(&want, &rx, &ry);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) EXPECT_NEAR(trailEffects[2].frame.m[row][col], want.m[row][col], 1e-5f);
  }
}

TEST_F(PolySets, BomberBlastTrailsDrawTiltTurnAndAngleArmByArm) {
  const Vec3 heroine{2, 5, 0};
  SeedRandom(1234);
  SpawnTrailsT13T14(heroine);
  const uint32_t after = RandomState();
  SeedRandom(1234);
  const float radius1[] = {6, 8, 10, 8, 6};
  const float width1[] = {0.8f, 1.0f, 1.2f, 1.0f, 0.8f};
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    const float tilt = RandomFloat(-5, 5);
    const float turn = RandomFloat(0, 360);
    const float angle = RandomFloat(0, 360);
    const TrailEffect& t = trailEffects[k];
    EXPECT_FLOAT_EQ(t.angle, angle);
    Matrix ry, rz, want;
    MatrixRotationY(&ry, turn * 0.017453292f);
    MatrixRotationZ(&rz, tilt * 0.017453292f);
    MatrixMultiply(&want, &ry, &rz);
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) EXPECT_NEAR(t.frame.m[row][col], want.m[row][col], 1e-5f);
    }
    EXPECT_FLOAT_EQ(Origin(t.frame).y, 3.0f + k);  // 2 below her, then 1 higher each
    EXPECT_FLOAT_EQ(t.sweep, k % 2 == 0 ? 16.0f : -16.0f);
    EXPECT_FLOAT_EQ(t.radius1, radius1[k]);
    EXPECT_FLOAT_EQ(t.width1, width1[k]);
    EXPECT_EQ(t.delay, 40);
    EXPECT_EQ(t.flags, static_cast<uint32_t>(TrailTextured | TrailUpright));
  }
  EXPECT_EQ(RandomState(), after);
}

TEST_F(PolySets, GroundRingFadesWithTheHeroinesHeight) {
  struct Case {
    float y;
    uint32_t innerColor;
  };
  const Case cases[] = {
      {0.0f, 0xFFFFC080}, {3.0f, 0xFFFFC080}, {6.5f, 0x7FFFC080}, {10.0f, 0x00FFC080}, {14.0f, 0x00FFC080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    ClearPolyEffects();
    SpawnRingR14({0, 0.05f, 0}, c.y);
    EXPECT_EQ(ringEffects[0].innerColor, c.innerColor);
    EXPECT_FLOAT_EQ(ringEffects[0].position.y, 0.05f);
  }
}

}  // namespace
}  // namespace nimbrel
