// Hit shapes: arming, clearing, the overlap tests and the debug colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/null/recording_device.h"
#include "render/device.h"
#include "render/hit_shape.h"

namespace nimbrel {
namespace {

// Passing extra replaces the in-use flag instead of adding to it, so 0 builds a shape that is not
// in use. The second matrix and point have no role in a sphere and stay empty.
HitShape Sphere(const Matrix* m, Vec3 centre, float radius, uint32_t extra = HitShapeInUse) {
  return HitShape{HitShapeSphere | extra, m, centre, nullptr, {0, 0, 0}, radius};
}

// Both ends use the same matrix here, though the shape holds one for each end.
HitShape Capsule(const Matrix* m, Vec3 a, Vec3 b, float radius, uint32_t extra = HitShapeInUse) {
  return HitShape{HitShapeCapsule | extra, m, a, m, b, radius};
}

// The result has three values: 1 for touching, 0 for apart, and -1 when a shape cannot take part
// because it is excluded, not in use or of no kind.
TEST(HitShapeTouch, CasesInWorldSpace) {
  Matrix moved;
  MatrixTranslation(&moved, 5, 0, 0);
  Matrix identity;
  MatrixIdentity(&identity);
  // With radius 0.5, a unit sphere beside this axis touches up to a distance of 1.5, hence the
  // cases at 1.4 and 1.6. Another capsule of the same radius touches up to 1.0, hence 0.9 and 1.1.
  const HitShape capsuleX = Capsule(&identity, {0, 0, 0}, {4, 0, 0}, 0.5f);
  // Contact at exactly the sum of the radii counts as touching. A sphere is tested against a
  // capsule only where its centre falls between the two ends, so even radius 10 misses from just
  // before the start. Two capsules have no such limit: ends 0.9 apart on one line still touch.
  const struct {
    const char* what;
    HitShape a, b;
    int32_t want;
  } cases[] = {
      {"unit spheres 2.0 apart touch", Sphere(&identity, {0, 0, 0}, 1), Sphere(&identity, {2, 0, 0}, 1), 1},
      {"unit spheres 2.01 apart do not", Sphere(&identity, {0, 0, 0}, 1), Sphere(&identity, {2.01f, 0, 0}, 1), 0},
      // The matrix carries the local centre: (-3, 0, 0) lands at (2, 0, 0).
      {"centres go through their matrix", Sphere(&identity, {0, 0, 0}, 1), Sphere(&moved, {-3, 0, 0}, 1), 1},
      {"sphere beside the capsule axis", Sphere(&identity, {2, 1.4f, 0}, 1), capsuleX, 1},
      {"sphere too far from the axis", Sphere(&identity, {2, 1.6f, 0}, 1), capsuleX, 0},
      {"capsule first, sphere second", capsuleX, Sphere(&identity, {2, 1.4f, 0}, 1), 1},
      {"sphere just beyond an end never touches", Sphere(&identity, {4.01f, 0, 0}, 1), capsuleX, 0},
      {"sphere far beyond the start never touches", Sphere(&identity, {-0.5f, 0, 0}, 10), capsuleX, 0},
      {"parallel capsules within their radii", capsuleX, Capsule(&identity, {0, 0.9f, 0}, {4, 0.9f, 0}, 0.5f), 1},
      {"parallel capsules apart", capsuleX, Capsule(&identity, {0, 1.1f, 0}, {4, 1.1f, 0}, 0.5f), 0},
      // Crossing axes 0.9 apart, far from the world origin: only the axes' closest
      // points and the radii decide.
      {"crossing capsules touch", Capsule(&moved, {0, 0, 10}, {4, 0, 10}, 0.5f),
       Capsule(&moved, {2, 0.9f, 8}, {2, 0.9f, 12}, 0.5f), 1},
      {"crossing capsules apart", Capsule(&moved, {0, 0, 10}, {4, 0, 10}, 0.5f),
       Capsule(&moved, {2, 1.1f, 8}, {2, 1.1f, 12}, 0.5f), 0},
      {"capsule ends meet end to end", capsuleX, Capsule(&identity, {4.9f, 0, 0}, {9, 0, 0}, 0.5f), 1},
      {"excluded shape", Sphere(&identity, {0, 0, 0}, 1, HitShapeInUse | HitShapeExcluded),
       Sphere(&identity, {0, 0, 0}, 1), -1},
      {"excluded second shape", Sphere(&identity, {0, 0, 0}, 1),
       Sphere(&identity, {0, 0, 0}, 1, HitShapeInUse | HitShapeExcluded), -1},
      {"shape not in use", Sphere(&identity, {0, 0, 0}, 1, 0), Sphere(&identity, {0, 0, 0}, 1), -1},
      {"cleared slot", HitShape{}, Sphere(&identity, {0, 0, 0}, 1), -1},
      {"in use but of no kind", HitShape{HitShapeInUse, &identity, {0, 0, 0}, nullptr, {0, 0, 0}, 1},
       Sphere(&identity, {0, 0, 0}, 1), -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HitShapesTouch(&c.a, &c.b), c.want) << c.what;
  }
}

TEST(HitShapeArm, ArmsOnlyAFreeSlotAndDisarmClearsEverything) {
  Matrix world;
  MatrixIdentity(&world);
  HitShape slot{};
  // The in-use bit is absent from this template. Arming adds it, which turns 0x14 into 0x15.
  const HitShape body{0x14, &world, {0, 1, 0}, nullptr, {0, 0, 0}, 0.5f};
  ASSERT_EQ(ArmHitShape(&slot, &body), 1);
  EXPECT_EQ(slot.flags, 0x15u);
  // The slot keeps the pointer and not a copy of the matrix, so the matrix has to live as long as
  // the armed shape.
  EXPECT_EQ(slot.matrixA, &world);
  EXPECT_FLOAT_EQ(slot.pointA.y, 1.0f);
  EXPECT_FLOAT_EQ(slot.radius, 0.5f);

  const HitShape attack{0x12, nullptr, {3, 3, 3}, nullptr, {0, 0, 0}, 2.0f};
  // Taken before the refused call, to show that an occupied slot is left wholly unchanged and not
  // partly overwritten.
  const HitShape before = slot;
  EXPECT_EQ(ArmHitShape(&slot, &attack), 0);
  EXPECT_EQ(std::memcmp(&slot, &before, sizeof slot), 0);

  DisarmHitShape(&slot);
  const HitShape zero{};
  // Clearing goes beyond the in-use bit: no old matrix pointer or radius may remain in a free
  // slot.
  EXPECT_EQ(std::memcmp(&slot, &zero, sizeof slot), 0);
  // The same template that was refused above is accepted once the slot is free. Its null matrix is
  // no obstacle to arming.
  EXPECT_EQ(ArmHitShape(&slot, &attack), 1);
  EXPECT_EQ(slot.flags, 0x13u);
}

class HitShapeDrawing : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CreateRenderDevice(&device_, false), 1); }
  void TearDown() override { ReleaseRenderDevice(); }
  RecordingDevice device_;
};

// The first case has the attack flag too, yet comes out magenta, so exclusion is looked at first.
// Attack then wins over body, red before blue, and a shape with neither is green.
TEST_F(HitShapeDrawing, ColourFollowsExclusionThenKind) {
  Matrix world;
  MatrixTranslation(&world, 1, 2, 3);
  const struct {
    uint32_t flags;
    uint32_t color;
  } cases[] = {
      {HitShapeInUse | HitShapeSphere | HitShapeExcluded | HitShapeKindAttack, 0xFFFF00FF},
      {HitShapeInUse | HitShapeSphere | HitShapeKindAttack | HitShapeKindBody, 0xFFFF0000},
      {HitShapeInUse | HitShapeSphere | HitShapeKindBody, 0xFF0000FF},
      {HitShapeInUse | HitShapeSphere, 0xFF00FF00},
  };
  for (const auto& c : cases) {
    // Without this the draws of earlier cases would add up and the count of one would fail.
    device_.ClearLog();
    const HitShape s{c.flags, &world, {0, 1, 0}, nullptr, {0, 0, 0}, 0.5f};
    EXPECT_EQ(DrawHitShape(&s), 1);
    ASSERT_EQ(device_.Draws().size(), 1u);
    const RecordedDraw& d = device_.Draws()[0];
    EXPECT_EQ(d.vertices3D[0].color, c.color);
    // The circle is centred on the world centre (1, 3, 3).
    float cx = 0, cy = 0;
    // Points spaced evenly round a circle average to its centre. The sum stops at 16 because a
    // closing vertex would count one point twice and pull the mean aside.
    for (size_t i = 0; i < 16; ++i) {
      cx += d.vertices3D[i].x / 16;
      cy += d.vertices3D[i].y / 16;
    }
    EXPECT_NEAR(cx, 1.0f, 1e-4f);
    EXPECT_NEAR(cy, 3.0f, 1e-4f);
  }
  device_.ClearLog();
  // The shape has a kind but lacks the in-use flag, so drawing reports 0 and sends nothing.
  const HitShape unused{HitShapeSphere, &world, {0, 0, 0}, nullptr, {0, 0, 0}, 1};
  EXPECT_EQ(DrawHitShape(&unused), 0);
  EXPECT_TRUE(device_.Draws().empty());
}

TEST_F(HitShapeDrawing, CapsuleIsTwoSideLinesAndTwoEndCircles) {
  Matrix identity;
  MatrixIdentity(&identity);
  // The view looks along +z (inverse view identity), the capsule lies along x, so
  // the side lines sit at y = +-radius.
  const HitShape s = Capsule(&identity, {0, 0, 0}, {4, 0, 0}, 0.5f);
  EXPECT_EQ(DrawHitShape(&s), 1);
  // The order matters to the checks below: the two side lines come first, then the end circles.
  ASSERT_EQ(device_.Draws().size(), 4u);
  std::vector<float> lineYs;
  for (int i = 0; i < 2; ++i) {
    const RecordedDraw& line = device_.Draws()[i];
    ASSERT_EQ(line.vertices3D.size(), 2u);
    EXPECT_FLOAT_EQ(line.vertices3D[0].y, line.vertices3D[1].y);
    // The signed difference also fixes the direction, from the first end to the second.
    EXPECT_FLOAT_EQ(line.vertices3D[1].x - line.vertices3D[0].x, 4.0f);
    lineYs.push_back(line.vertices3D[0].y);
  }
  // Which side is drawn first is left open: one line has to be 0.5 from the axis and the other its
  // mirror image.
  EXPECT_FLOAT_EQ(std::abs(lineYs[0]), 0.5f);
  EXPECT_FLOAT_EQ(lineYs[0], -lineYs[1]);
  // Sixteen segments need seventeen vertices, the last one closing the circle.
  EXPECT_EQ(device_.Draws()[2].vertices3D.size(), 17u);
  EXPECT_EQ(device_.Draws()[3].vertices3D.size(), 17u);
}

}  // namespace
}  // namespace nimbrel
