// What rings, discs, trails and the lens send to the device: vertex layout,
// radii over the life, orientation, colour and width ramps, the refraction
// coordinates taken from screen positions.
#include <gtest/gtest.h>

#include <cmath>

#include "polyfx_fixture.h"

namespace nimbrel {
namespace {

constexpr float kEps = 1e-4f;

Vec3 At(const gfx::Vertex3D& v) { return {v.x, v.y, v.z}; }

Vec3 Mid(const gfx::Vertex3D& a, const gfx::Vertex3D& b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

float HalfWidth(const gfx::Vertex3D& a, const gfx::Vertex3D& b) {
  const Vec3 p = At(a), q = At(b);
  return Vec3Distance(&p, &q) / 2;
}

void ExpectNear(const Vec3& got, const Vec3& want, float eps = kEps) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

float Rad(float degrees) { return degrees * 0.017453292f; }

using PolyGeometry = PolyFxTest;

TEST_F(PolyGeometry, RingIsAStripOfOuterAndInnerPointsThatWidensOverItsLife) {
  RingParams p = PlainRing();
  p.segments = 4;
  p.position = {1, 2, 3};
  SpawnRing(p);
  Update(1);
  std::vector<RecordedDraw> draws = Pass(1);
  ASSERT_EQ(draws.size(), 1u);
  const RecordedDraw& d = draws[0];
  EXPECT_EQ(d.primitive, gfx::Primitive::TriangleStrip);
  EXPECT_EQ(d.primitiveCount, 8u);
  ASSERT_EQ(d.vertices3D.size(), 10u);
  // Flat rings lie in the XZ plane, point i at i * 90 degrees from +z towards +x.
  const Vec3 outer[4] = {{1, 2, 5}, {3, 2, 3}, {1, 2, 1}, {-1, 2, 3}};
  const Vec3 inner[4] = {{1, 2, 4}, {2, 2, 3}, {1, 2, 2}, {0, 2, 3}};
  for (int i = 0; i < 4; ++i) {
    ExpectNear(At(d.vertices3D[2 * i]), outer[i]);
    ExpectNear(At(d.vertices3D[2 * i + 1]), inner[i]);
    EXPECT_EQ(d.vertices3D[2 * i].color, 0xFF405060u);
    EXPECT_EQ(d.vertices3D[2 * i + 1].color, 0xFF102030u);
  }
  ExpectNear(At(d.vertices3D[8]), outer[0]);  // closed
  ExpectNear(At(d.vertices3D[9]), inner[0]);
  // The second frame's edges lie 1/20 of the way to the end radii.
  Update(1);
  draws = Pass(1);
  EXPECT_NEAR(Distance(draws[0].vertices3D[0], p.position), 2.05f, kEps);
  EXPECT_NEAR(Distance(draws[0].vertices3D[1], p.position), 1.05f, kEps);
}

TEST_F(PolyGeometry, RingTurnsAboutXThenYThenZ) {
  RingParams p = PlainRing();
  p.rotX = -15;
  p.rotZ = 75;
  SpawnRing(p);
  Update(1);
  // (0, 0, 2) turned -15 degrees about X, then 75 about Z.
  const float r = 2, s = std::sin(Rad(15)), c = std::cos(Rad(15));
  const Vec3 want{-r * s * std::sin(Rad(75)), r * s * std::cos(Rad(75)), r * c};
  ExpectNear(ringEffects[0].outer[0], want);
}

TEST_F(PolyGeometry, FacingRingLiesInTheScreenPlane) {
  SetViewCamera({10, 0, 0}, {0, 0, 0}, {0, 1, 0}, 0.0f);  // looking along -x
  RingParams p = PlainRing();
  p.flags = PolyFaceCamera;
  p.rotX = 40;  // ignored when facing the camera
  p.segments = 4;
  SpawnRing(p);
  Update(1);
  const RingEffect& r = ringEffects[0];
  ExpectNear(r.outer[0], {0, 2, 0});  // up on the screen
  ExpectNear(r.outer[1], {0, 0, 2});  // right on the screen
  ExpectNear(r.inner[2], {0, -1, 0});
}

TEST_F(PolyGeometry, DiscShrinksAlongItsLifeAndNeverTurnsInsideOut) {
  // D7 runs 3 to 0 over 12 frames: each frame's geometry is taken at the age it
  // starts with, and the record is freed on the 12th update, where the radius
  // line reaches 0.
  const Vec3 at{0, 1, 0};
  SpawnDiscSet(kD7, at);
  for (int frame = 1; frame <= 11; ++frame) {
    Update(1);
    const std::vector<RecordedDraw> draws = Pass(1);
    ASSERT_EQ(draws.size(), 1u) << frame;
    const RecordedDraw& d = draws[0];
    ASSERT_EQ(d.vertices3D.size(), 18u);
    EXPECT_EQ(d.primitive, gfx::Primitive::TriangleFan);
    EXPECT_EQ(d.primitiveCount, 16u);
    ExpectNear(At(d.vertices3D[0]), at);
    ExpectNear(At(d.vertices3D[17]), At(d.vertices3D[1]));
    for (int i = 1; i <= 16; ++i) {
      EXPECT_NEAR(Distance(d.vertices3D[i], at), 3.0f * (1.0f - static_cast<float>(frame - 1) / 12.0f), kEps);
    }
  }
  Update(1);
  EXPECT_EQ(discEffects[0].state, PolyFree);

  // Radii below zero stay at the centre instead of flipping over.
  DiscParams shrink = DiscSetParams(kD7, at);
  shrink.radius0 = 1;
  shrink.radius1 = -1;
  shrink.hold = 5;
  shrink.fadeOut = 0;
  SpawnDisc(shrink);
  const float want[] = {1.0f, 0.6f, 0.2f, 0.0f};
  for (float r : want) {
    Update(1);
    EXPECT_NEAR(Vec3Distance(&discEffects[0].rim[4], &at), r, kEps);
  }
}

TEST_F(PolyGeometry, RefractionCoordinatesScaleScreenPositionsAboutTheCentre) {
  RingParams p = PlainRing();
  p.flags = PolyRefract;
  p.texture = &screen;
  p.refraction = 1.02f;  // uvScale 0.98
  SpawnRing(p);
  Update(1);
  const RecordedDraw d = Pass(1).at(0);
  const float cu = 320.5f / 1024, cv = 240.5f / 512;  // the origin's pixel
  for (const gfx::Vertex3D& v : d.vertices3D) {
    int32_t s[2];
    const Vec3 w = At(v);
    WorldToScreen(s, &w);
    EXPECT_NEAR(v.u, cu + ((s[0] + 0.5f) / 1024 - cu) * 0.98f, 1e-6f);
    EXPECT_NEAR(v.v, cv + ((s[1] + 0.5f) / 512 - cv) * 0.98f, 1e-6f);
  }

  // Off the bottom right of the screen a ring's centre is held to the copied
  // 640x480 corner; a disc's is not.
  ClearPolyEffects();
  const Vec3 off{20, -20, 0};
  int32_t c[2];
  WorldToScreen(c, &off);
  ASSERT_GT(c[0], 640);
  ASSERT_GT(c[1], 480);
  p.position = off;
  p.refraction = 0.0f;  // uvScale 2 shows the centre plainly
  SpawnRing(p);
  DiscParams disc = DiscSetParams(kD3, off);
  disc.refraction = 0.0f;
  disc.delay = 0;
  SpawnDisc(disc);
  Update(1);
  const std::vector<RecordedDraw> draws = Pass(1);
  ASSERT_EQ(draws.size(), 2u);
  const gfx::Vertex3D& ringVertex = draws[0].vertices3D[0];
  int32_t s[2];
  const Vec3 w = At(ringVertex);
  WorldToScreen(s, &w);
  EXPECT_NEAR(ringVertex.u, 0.625f + ((s[0] + 0.5f) / 1024 - 0.625f) * 2, 1e-5f);
  EXPECT_NEAR(ringVertex.v, 0.9375f + ((s[1] + 0.5f) / 512 - 0.9375f) * 2, 1e-5f);
  EXPECT_FLOAT_EQ(draws[1].vertices3D[0].u, (c[0] + 0.5f) / 1024);
  EXPECT_FLOAT_EQ(draws[1].vertices3D[0].v, (c[1] + 0.5f) / 512);
}

// An additive trail turning 10 degrees a frame on a unit arm about the origin.
TrailParams BaseTrail() {
  TrailParams p{};
  p.blend = 1;
  p.points = 8;
  p.substeps = 1;
  p.radius0 = 1;
  p.radius1 = 1;
  p.sweep = 10;
  p.width0 = 0.1f;
  p.width1 = 0.1f;
  p.headColor = 0xFFFFFFFF;
  p.tailColor = 0x80FFFFFF;
  p.hold = 40;
  p.repeat = 1;
  return p;
}

Vec3 ArmAt(float r, float degrees) { return {r * SinDeg(degrees), 0, r * CosDeg(degrees)}; }

TEST_F(PolyGeometry, TrailFirstShowsThreePointsWithTheOlderFolded) {
  SpawnTrail(BaseTrail());
  Update(1);
  EXPECT_TRUE(Pass(1).empty());  // age 1 is not drawn
  Update(1);
  const std::vector<RecordedDraw> draws = Pass(1);
  ASSERT_EQ(draws.size(), 1u);
  const RecordedDraw& d = draws[0];
  EXPECT_EQ(d.primitive, gfx::Primitive::TriangleStrip);
  ASSERT_EQ(d.vertices3D.size(), 6u);
  EXPECT_EQ(d.primitiveCount, 4u);
  EXPECT_EQ(d.texture, 0u);
  // Without spread a point is drawn twice the arm out from the centre.
  ExpectNear(Mid(d.vertices3D[0], d.vertices3D[1]), ArmAt(2, 10));
  ExpectNear(Mid(d.vertices3D[2], d.vertices3D[3]), ArmAt(2, 0));
  ExpectNear(Mid(d.vertices3D[4], d.vertices3D[5]), ArmAt(2, 0));
}

TEST_F(PolyGeometry, TaperedTrailIsWidestInTheMiddle) {
  TrailParams p = BaseTrail();
  p.flags = TrailTaper;
  p.points = 20;
  p.width0 = 0;
  p.width1 = 0.5f;
  SpawnTrail(p);
  Update(20);
  const RecordedDraw d = Pass(1).at(0);
  ASSERT_EQ(d.vertices3D.size(), 42u);  // n = 20: points 0 to 20
  int widest = 0;
  for (int i = 0; i <= 20; ++i) {
    if (HalfWidth(d.vertices3D[2 * i], d.vertices3D[2 * i + 1]) >
        HalfWidth(d.vertices3D[2 * widest], d.vertices3D[2 * widest + 1]))
      widest = i;
  }
  EXPECT_EQ(widest, 10);
  EXPECT_NEAR(HalfWidth(d.vertices3D[20], d.vertices3D[21]), 0.5f, kEps);
  EXPECT_NEAR(HalfWidth(d.vertices3D[10], d.vertices3D[11]), 0.25f, kEps);
  EXPECT_NEAR(HalfWidth(d.vertices3D[30], d.vertices3D[31]), 0.25f, kEps);
  EXPECT_NEAR(HalfWidth(d.vertices3D[40], d.vertices3D[41]), 0.0f, kEps);

  // Without the taper the width runs from width0 at the head to width1 at n.
  ClearPolyEffects();
  p.flags = 0;
  SpawnTrail(p);
  Update(20);
  const RecordedDraw plain = Pass(1).at(0);
  EXPECT_NEAR(HalfWidth(plain.vertices3D[20], plain.vertices3D[21]), 0.25f, kEps);
  EXPECT_NEAR(HalfWidth(plain.vertices3D[40], plain.vertices3D[41]), 0.5f, kEps);
}

TEST_F(PolyGeometry, TrailColourRampsAndLeavesOutPointsWithoutAlpha) {
  TrailParams p = BaseTrail();
  p.points = 16;
  p.headColor = 0xC0FF0000;
  p.tailColor = 0x000000FF;
  SpawnTrail(p);
  // Young: the ramp spans age - 1 points, so points 3 and 4 (alpha 0 and -64) drop.
  Update(4);
  EXPECT_EQ(Pass(1).at(0).vertices3D.size(), 6u);
  // Grown: the ramp spans the whole ribbon; point 16 reaches alpha 0 and drops.
  Update(17);
  const RecordedDraw d = Pass(1).at(0);
  ASSERT_EQ(d.vertices3D.size(), 32u);
  EXPECT_EQ(d.vertices3D[0].color, 0xC0FF0000u);
  EXPECT_EQ(d.vertices3D[16].color, 0x607F007Fu);  // point 8: halfway, truncated
  EXPECT_EQ(d.vertices3D[17].color, d.vertices3D[16].color);
}

TEST_F(PolyGeometry, SubstepsAddSeveralPointsAFrame) {
  TrailParams p = BaseTrail();
  p.substeps = 3;
  p.sweep = 30;
  SpawnTrail(p);
  Update(1);
  // The first frame's three points fold onto the newest.
  for (int i = 0; i < 8; ++i) ExpectNear(trailEffects[0].tips[i], ArmAt(1, 20));
  Update(1);
  const float want[] = {50, 40, 30, 20, 20};
  for (int i = 0; i < 5; ++i) ExpectNear(trailEffects[0].tips[i], ArmAt(1, want[i]));
  EXPECT_FLOAT_EQ(trailEffects[0].angle, 60);
}

TEST_F(PolyGeometry, ArmEndingAtRadiusZeroIsPulledIntoTheCentre) {
  const Vec3 centre{1, 2, 3};
  SpawnTrailSet(kT9, centre, 0.0f);  // 4 to 0 over 30 frames, tilted about X
  float last = 5;
  for (int frame = 1; frame <= 29; ++frame) {
    Update(1);
    if (frame == 1) {
      // Tilted -45 degrees about X: the arm at angle 0 points along (0, sin 45, cos 45).
      const float h = 4 * std::sin(Rad(45));
      ExpectNear(trailEffects[0].tips[0], {centre.x, centre.y + h, centre.z + h});
    }
    const float r = Vec3Distance(&trailEffects[0].tips[0], &centre);
    EXPECT_NEAR(r, 4.0f * (1.0f - static_cast<float>(frame - 1) / 30.0f), kEps) << frame;
    EXPECT_LT(r, last);
    last = r;
  }
  ExpectNear(trailEffects[0].centers[0], centre);
  Update(1);
  EXPECT_EQ(trailEffects[0].state, PolyFree);
}

TEST_F(PolyGeometry, UprightTexturedTrailStandsThroughItsTips) {
  TrailParams p = BaseTrail();
  p.flags = TrailUpright | TrailTextured;
  p.texture = &trailImage;
  p.width0 = 0.2f;
  p.width1 = 0.2f;
  SpawnTrail(p);
  Update(10);
  const RecordedDraw d = Pass(1).at(0);
  EXPECT_EQ(d.texture, trailImage.texture);
  for (int i = 0; i < 8; ++i) {
    const Vec3& tip = trailEffects[0].tips[i];
    ExpectNear(At(d.vertices3D[2 * i]), {tip.x, tip.y - 0.2f, tip.z});
    ExpectNear(At(d.vertices3D[2 * i + 1]), {tip.x, tip.y + 0.2f, tip.z});
    EXPECT_FLOAT_EQ(d.vertices3D[2 * i].u, 5.0f * static_cast<float>(i) / 8.0f);
    EXPECT_FLOAT_EQ(d.vertices3D[2 * i + 1].u, d.vertices3D[2 * i].u);
    EXPECT_FLOAT_EQ(d.vertices3D[2 * i].v, 0.0f);
    EXPECT_NEAR(d.vertices3D[2 * i + 1].v, 0.3f, 1e-6f);
  }
  // The texture is bound only for textured trails.
  ClearPolyEffects();
  p.flags = TrailUpright;
  SpawnTrail(p);
  Update(3);
  EXPECT_EQ(Pass(1).at(0).texture, 0u);
}

TEST_F(PolyGeometry, LensIsAFanAndOneStripReachingFifteenSixteenths) {
  const Vec3 at{0, 1, 0};
  SpawnLensSet(at);
  Update(1);
  const std::vector<RecordedDraw> draws = Pass(0);
  ASSERT_EQ(draws.size(), 2u);
  const RecordedDraw& fan = draws[0];
  const RecordedDraw& strip = draws[1];
  EXPECT_EQ(fan.primitive, gfx::Primitive::TriangleFan);
  ASSERT_EQ(fan.vertices3D.size(), 18u);
  EXPECT_EQ(fan.primitiveCount, 16u);
  EXPECT_EQ(strip.primitive, gfx::Primitive::TriangleStrip);
  ASSERT_EQ(strip.vertices3D.size(), 14u * 17u * 2u);
  EXPECT_EQ(strip.primitiveCount, 14u * 17u * 2u - 2u);
  for (const RecordedDraw* d : {&fan, &strip}) {
    EXPECT_EQ(d->texture, screen.texture);
    EXPECT_EQ(d->Stage(gfx::TextureStageState::AddressU), static_cast<uint32_t>(gfx::TextureAddress::Clamp));
  }

  const float radius = 4.0f - 1.0f / 30.0f;  // one step towards 3 over 30 frames
  EXPECT_FLOAT_EQ(lensEffects[0].radius, radius);
  float reach = 0;
  for (const gfx::Vertex3D& v : strip.vertices3D) {
    EXPECT_NEAR(v.z, 0.0f, kEps);  // faces the camera
    reach = std::fmax(reach, Distance(v, at));
  }
  EXPECT_NEAR(reach, radius * 15 / 16, kEps);
  EXPECT_NEAR(Distance(fan.vertices3D[1], at), radius / 16, kEps);

  // Clear centre and middle; only the outer half tints, reaching the rim colour
  // at the last ring. Ring 9 starts the outer half one eighth of the way.
  for (const gfx::Vertex3D& v : fan.vertices3D) EXPECT_EQ(v.color >> 24, 0u);
  EXPECT_EQ(strip.vertices3D[0].color >> 24, 0u);
  EXPECT_EQ(strip.vertices3D[7 * 34].color, 0x1FFF7070u);
  EXPECT_EQ(strip.vertices3D.back().color, 0xFFFF0000u);
}

TEST_F(PolyGeometry, LensCoordinatesRippleAboutTheScreenPosition) {
  const Vec3 at{0.5f, 1, 0};
  SpawnLensSet(at);
  Update(1);  // spin 0.2
  const std::vector<RecordedDraw> draws = Pass(0);
  ASSERT_EQ(draws.size(), 2u);
  auto plain = [](const gfx::Vertex3D& v, float* u, float* w) {
    int32_t s[2];
    const Vec3 p = At(v);
    WorldToScreen(s, &p);
    *u = (s[0] + 0.5f) / 1024;
    *w = (s[1] + 0.5f) / 512;
  };
  float u, v;
  plain(draws[0].vertices3D[0], &u, &v);
  EXPECT_FLOAT_EQ(draws[0].vertices3D[0].u, u);  // the centre does not ripple
  EXPECT_FLOAT_EQ(draws[0].vertices3D[0].v, v);
  // Ring k, segment j: phase k * 1280 / 16 + spin, direction j * 22.5 degrees.
  struct Probe {
    int draw, index, ring, segment;
  };
  const Probe probes[] = {{0, 1, 1, 0}, {0, 5, 1, 4}, {1, 0, 1, 0}, {1, 2 * 3 + 1, 2, 3}, {1, 7 * 34 + 2 * 5, 8, 5}};
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << "ring " << p.ring << " segment " << p.segment);
    const gfx::Vertex3D& vertex = draws[p.draw].vertices3D[p.index];
    EXPECT_NEAR(Distance(vertex, at), lensEffects[0].radius * p.ring / 16, kEps);
    plain(vertex, &u, &v);
    const float ripple = SinDeg(p.ring * 80.0f + 0.2f);
    EXPECT_NEAR(vertex.u, u + ripple * 0.01f * SinDeg(p.segment * 22.5f), 1e-6f);
    EXPECT_NEAR(vertex.v, v + ripple * 0.01f * CosDeg(p.segment * 22.5f), 1e-6f);
  }
}

TEST_F(PolyGeometry, LensSpinWrapsIntoOneTurn) {
  struct Case {
    float speed;
    int frames;
    float spin;
  };
  const Case cases[] = {{250, 1, 250}, {250, 2, 140}, {-100, 1, 260}, {-100, 3, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    ClearPolyEffects();
    LensParams p = LensSetParams({0, 0, 0});
    p.spinSpeed = c.speed;
    SpawnLens(p);
    Update(c.frames);
    EXPECT_FLOAT_EQ(lensEffects[0].spin, c.spin);
  }
}

}  // namespace
}  // namespace nimbrel
