/*
 * Checks the shared maths helpers against worked values: random draws, the sine table, stepping,
 * interpolation, geometry, colour packing, screen projection and matrices. Exact comparisons guard
 * results that must match bit for bit, while tolerances cover rounded ones. Three groups of
 * helpers work through shared state, so order matters there: the seed is set before drawing, the
 * sine table is built before lookups, and the view and projection are set before a point is mapped
 * to the screen.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "common/math.h"
#include "global_records.h"

namespace nimbrel {
namespace {

TEST(Random, SequenceFromSeedOne) {
  GlobalRecords keep;
  SeedRandom(1);
  EXPECT_EQ(RandomInt(0, 100), 0);
  EXPECT_EQ(RandomInt(0, 100), 78);
  SeedRandom(1);
  // The first draw from seed 1 is 41 out of 65536. The integer call above scales the same draw: 41
  // * 100 / 65536 is below 1 and truncates to 0.
  EXPECT_EQ(RandomFloat(0.0f, 1.0f), 41.0f / 65536.0f);
  // Seed 0 plays as seed 1.
  SeedRandom(0);
  EXPECT_EQ(RandomInt(0, 100), 0);
  EXPECT_EQ(RandomInt(7, 7), 7);
  // The upper bound is excluded, so a range of width one can give only its lower bound.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(RandomInt(0, 1), 0);
}

TEST(SineTable, EntriesAndLookup) {
  BuildSineTable();
  EXPECT_EQ(SinDeg(180.0f), 0.0f);
  // A full turn is 16384 entries: 90 degrees is entry 4096, and -90 wraps to 270 degrees, entry
  // 12288.
  EXPECT_EQ(CosDeg(0.0f), SineTable[4096]);
  EXPECT_FLOAT_EQ(SineTable[4096], 1.0f);
  EXPECT_EQ(SinDeg(-90.0f), SineTable[12288]);
  EXPECT_FLOAT_EQ(SinDeg(-90.0f), -1.0f);
  // 30 degrees falls between entries (30 * 16384 / 360 = 1365.33), hence the tolerance.
  EXPECT_NEAR(SinDeg(30.0f), 0.5f, 1e-3f);
  EXPECT_EQ(SinDeg(720.0f + 30.0f), SinDeg(30.0f));
}

// Mode 1 wraps to the opposite bound and mode 0 stops at the bound passed. Wrapping drops the
// excess: 4 + 3 with bounds 0 and 5 gives 0, not 1.
TEST(Step, ClampAndWrap) {
  struct Case {
    int value, lo, hi, delta, mode, want;
  } cases[] = {
      {0, 0, 5, -1, 1, 5}, {0, 0, 5, -1, 0, 0}, {5, 0, 5, 1, 1, 0},
      {5, 0, 5, 1, 0, 5},  {4, 0, 5, 3, 1, 0},  {2, 0, 5, 1, 0, 3},
  };
  for (const Case& c : cases) {
    int32_t v = c.value;
    StepInt(&v, c.lo, c.hi, c.delta, c.mode);
    EXPECT_EQ(v, c.want) << c.value << " " << c.delta << " mode " << c.mode;
    float f = static_cast<float>(c.value);
    StepFloat(&f, static_cast<float>(c.lo), static_cast<float>(c.hi), static_cast<float>(c.delta), c.mode);
    EXPECT_EQ(f, static_cast<float>(c.want));
  }
}

TEST(Interpolate, EveryCurveAtEndsAndBetween) {
  const Vec3 from{0, 10, -4}, to{8, 2, 4};
  for (int curve : {0, -1, -2, -3, -4, -5, -6, 3, 10}) {
    Vec3 out;
    InterpolateVec3(&out, &from, &to, 40, curve, 0);
    EXPECT_EQ(out.x, from.x) << curve;
    // A negative time, as in a delayed start, must hold the starting value rather than extrapolate
    // backwards.
    InterpolateVec3(&out, &from, &to, 40, curve, -3);
    EXPECT_EQ(out.y, from.y) << curve;
    InterpolateVec3(&out, &from, &to, 40, curve, 40);
    EXPECT_EQ(out.z, to.z) << curve;
    InterpolateVec3(&out, &from, &to, 40, curve, 20);
    EXPECT_GT(out.x, from.x) << curve;
    EXPECT_LT(out.x, to.x) << curve;
  }
  Vec3 out;
  InterpolateVec3(&out, &from, &to, 40, 0, 10);  // linear: a quarter of the way
  EXPECT_FLOAT_EQ(out.x, 2.0f);
  InterpolateVec3(&out, &from, &to, 40, -1, 20);  // q^2 = 1/4 of the way left
  EXPECT_FLOAT_EQ(out.x, 6.0f);
  InterpolateVec3(&out, &from, &to, 40, -4, 20);  // 1 - p^2 = 3/4 left
  EXPECT_FLOAT_EQ(out.x, 2.0f);
  InterpolateVec3(&out, &from, &to, 40, 10, 20);  // accelerate-cruise-brake: middle at half
  EXPECT_FLOAT_EQ(out.x, 4.0f);
}

TEST(Geometry, PointSegmentAndZeroNormal) {
  Vec3 p0{0, 0, 0}, p1{10, 0, 0};
  Vec3 on{5, 0, 0}, off{5, 3, 0}, beyond{11, 0, 0}, before{-1, 1, 0};
  EXPECT_EQ(PointSegmentDistance(&p0, &p1, &on), 0.0f);
  EXPECT_FLOAT_EQ(PointSegmentDistance(&p0, &p1, &off), 3.0f);
  // -100 marks a point whose perpendicular foot lies outside the segment; it is not a distance, so
  // callers must test for it.
  EXPECT_EQ(PointSegmentDistance(&p0, &p1, &beyond), -100.0f);
  EXPECT_EQ(PointSegmentDistance(&p0, &p1, &before), -100.0f);
  // A zero vector has no direction; normalizing it must give zero, not the NaN of dividing by its
  // length.
  Vec3 z{0, 0, 0}, n;
  Vec3Normalize(&n, &z);
  EXPECT_EQ(n.x, 0.0f);
  EXPECT_EQ(n.y, 0.0f);
  EXPECT_EQ(n.z, 0.0f);
}

TEST(Colour, PackKeepsLowBits) {
  EXPECT_EQ(PackColor(0x12, 0x34, 0x56, 0x78), 0x78123456u);
  EXPECT_EQ(PackColor(0x1FF, 0, 0, 0x1FF), 0xFFFF0000u);
  // Floats are truncated, then cut to their low byte, not saturated: 255.9 gives 0xFF but 256.0
  // gives 0.
  EXPECT_EQ(PackColorF(255.9f, 0.5f, 256.0f, 128.0f), 0x80FF0000u);
  int32_t r, g, b, a;
  UnpackColor(&r, &g, &b, &a, 0x80FF4020u);
  EXPECT_EQ(a, 0x80);
  EXPECT_EQ(r, 0xFF);
  EXPECT_EQ(g, 0x40);
  EXPECT_EQ(b, 0x20);
}

TEST(Screen, PointStraightAheadIsTheCentre) {
  Matrix view, proj;
  Vec3 eye{0, 5, -20}, at{0, 5, 0}, up{0, 1, 0};
  MatrixLookAtLH(&view, &eye, &at, &up);
  // A left-handed perspective matrix as the render device builds it.
  std::memset(&proj, 0, sizeof proj);
  float yScale = 1.0f / std::tan(0.7853982f / 2.0f);
  proj.m[0][0] = yScale / (640.0f / 480.0f);
  proj.m[1][1] = yScale;
  proj.m[2][2] = 3000.0f / (3000.0f - 0.1f);
  // Copies view depth into w, so the divide shrinks distant points.
  proj.m[2][3] = 1.0f;
  proj.m[3][2] = -0.1f * proj.m[2][2];
  SetScreenProjection(&view, &proj);
  Vec3 ahead{0, 5, 30};
  int32_t s[2];
  WorldToScreen(s, &ahead);
  EXPECT_EQ(s[0], 320);
  EXPECT_EQ(s[1], 240);
  Vec3 above{0, 10, 30};
  WorldToScreen(s, &above);
  EXPECT_LT(s[1], 240);  // up in the world is up on the screen
  // A point on the eye plane divides by w = 0: a defined, far-off position.
  Vec3 beside{3, 5, -20};
  WorldToScreen(s, &beside);
  EXPECT_GT(s[0], 100000);
  Matrix zero;
  std::memset(&zero, 0, sizeof zero);
  SetScreenProjection(&zero, &zero);
  WorldToScreen(s, &ahead);
  EXPECT_EQ(s[0], 320);
  EXPECT_EQ(s[1], 240);
  Matrix identity;
  MatrixIdentity(&identity);
  // The projection outlives this test, so the zero matrices are replaced before it ends.
  SetScreenProjection(&identity, &identity);
}

TEST(Matrix, RotateLocalTurnsAboutOwnAxis) {
  Matrix m;
  MatrixTranslation(&m, 5, 0, 0);
  RotateLocalY(&m, 1.5707964f);
  Vec3 p{1, 0, 0}, out;
  Vec3TransformPoint(&out, &m, &p);
  // Turned about its own origin first, then moved: (1,0,0) -> (0,0,-1) -> (5,0,-1).
  EXPECT_NEAR(out.x, 5.0f, 1e-5f);
  EXPECT_NEAR(out.z, -1.0f, 1e-5f);
  Matrix inv, id;
  ASSERT_TRUE(MatrixInverse(&inv, &m));
  MatrixMultiply(&id, &m, &inv);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(id.m[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
}

}  // namespace
}  // namespace nimbrel
