// The character quad shared by the heroine and the enemies, on the recording
// device: corner order and placement, texture coordinates, the mirror, rotation,
// the slanted shadow and the states it leaves behind; and the heroine's two draws.
#include <gtest/gtest.h>

#include "common/math.h"
#include "global_records.h"
#include "platform/null/recording_device.h"
#include "player/player.h"
#include "player/player_moves.h"
#include "render/device.h"

namespace nimbrel {
namespace {

// Draws the character quad onto a recording device and compares what was logged with coordinates
// worked out by hand. The fixture creates the render device around its own recorder, so the
// drawing code is never handed it and the tests read the results back from it. One test runs a
// table of cases through DrawCharacterQuad, checking vertices, the states in force at the draw and
// those left afterwards. The other sets up the global player and checks what PlayerDraw passes on.
struct Corner {
  float x, y, z, u, v;
};

class PlayerDrawTest : public GlobalRecordsTest {
 protected:
  // The log is cleared after creation, so nothing recorded while the device was being set up
  // counts as a draw of the test.
  void SetUp() override {
    ASSERT_EQ(CreateRenderDevice(&dev, false), 1);
    dev.ClearLog();
  }
  void TearDown() override { ReleaseRenderDevice(); }

  // Positions may differ by 1e-4 because rotation and slant go through arithmetic, while texture
  // coordinates need only match to float rounding. The size check comes first since the loop
  // indexes four vertices; when it fails it leaves this helper only, and the calling test goes on.
  void ExpectCorners(const RecordedDraw& d, const Corner (&want)[4], const char* what) {
    ASSERT_EQ(d.vertices3D.size(), 4u) << what;
    for (int i = 0; i < 4; ++i) {
      const gfx::Vertex3D& v = d.vertices3D[static_cast<size_t>(i)];
      EXPECT_NEAR(v.x, want[i].x, 1e-4f) << what << " corner " << i;
      EXPECT_NEAR(v.y, want[i].y, 1e-4f) << what << " corner " << i;
      EXPECT_NEAR(v.z, want[i].z, 1e-4f) << what << " corner " << i;
      EXPECT_FLOAT_EQ(v.u, want[i].u) << what << " corner " << i;
      EXPECT_FLOAT_EQ(v.v, want[i].v) << what << " corner " << i;
    }
  }

  RecordingDevice dev;
};

TEST_F(PlayerDrawTest, QuadCornersUVsMirrorRotationAndShadow) {
  const Vec3 p{1.0f, 2.0f, 0.5f};
  const float u = 0.25f, v = 0.5f, du = 0.249f, dv = 0.249f;
  // The far edges of the cell come to u1 = 0.499 and v1 = 0.749. Mirroring swaps u and u1 between
  // left and right corners and leaves v alone.
  const float u1 = u + du, v1 = v + dv;
  const struct {
    const char* what;
    uint32_t flags;
    float groundY, rotation;
    Corner corners[4];  // top-left, bottom-left, top-right, bottom-right
  } cases[] = {
      {"upright", 0, 0.5f, 0.0f,
       {{0, 4, 0.51f, u, v}, {0, 2.01f, 0.51f, u, v1}, {2, 4, 0.51f, u1, v}, {2, 2.01f, 0.51f, u1, v1}}},
      {"mirrored", QuadMirrored, 0.5f, 0.0f,
       {{0, 4, 0.51f, u1, v}, {0, 2.01f, 0.51f, u1, v1}, {2, 4, 0.51f, u, v}, {2, 2.01f, 0.51f, u, v1}}},
      // A quarter turn about the centre (1, 3): the top-left corner swings down-left.
      {"turned 90", 0, 0.5f, 90.0f,
       {{0, 2, 0.51f, u, v}, {1.99f, 2, 0.51f, u, v1}, {0, 4, 0.51f, u1, v}, {1.99f, 4, 0.51f, u1, v1}}},
      // Low ground: the slant follows each corner's height above the ground.
      {"shadow on low ground", QuadShadow, 0.5f, 0.0f,
       {{0, 0.52f, (0.5f - 4) * 0.5f - 0.4f, u, v},
        {0, 0.52f, (0.5f - 2.01f) * 0.5f + 0.2f, u, v1},
        {2, 0.52f, (0.5f - 4) * 0.5f - 0.4f, u1, v},
        {2, 0.52f, (0.5f - 2.01f) * 0.5f + 0.2f, u1, v1}}},
      // High ground: a fixed slant.
      {"shadow on high ground, mirrored", QuadShadow | QuadMirrored, 1.5f, 0.0f,
       {{0, 1.52f, -0.8f, u1, v}, {0, 1.52f, 0.2f, u1, v1}, {2, 1.52f, -0.8f, u, v}, {2, 1.52f, 0.2f, u, v1}}},
  };
  for (const auto& c : cases) {
    dev.ClearLog();
    // With size 2 and p = (1, 2, 0.5), x runs from 1 - 1 = 0 to 1 + 1 = 2, and y from 2.01 up to 2
    // + 2 = 4. The shadow cases flatten y to groundY + 0.02 and move the height into z: the top
    // corner over ground 0.5 gets (0.5 - 4) * 0.5 - 0.4 = -2.15.
    DrawCharacterQuad(c.flags, &p, c.groundY, c.rotation, 2.0f, nullptr, u, v, du, dv, 0x80FF4020u);
    ASSERT_EQ(dev.Draws().size(), 1u) << c.what;
    const RecordedDraw& d = dev.Draws()[0];
    EXPECT_EQ(d.kind, DrawKind::Primitive3D) << c.what;
    EXPECT_EQ(d.primitive, gfx::Primitive::TriangleStrip) << c.what;
    EXPECT_EQ(d.primitiveCount, 2u) << c.what;
    // These states are read from the recorded draw, so they are the ones in force when it was
    // issued. The later GetRenderState checks ask the device for what remains after the call.
    EXPECT_EQ(d.State(gfx::RenderState::CullMode), static_cast<uint32_t>(gfx::CullMode::None)) << c.what;
    EXPECT_EQ(d.State(gfx::RenderState::Lighting), 0u) << c.what;
    EXPECT_TRUE(d.Blending()) << c.what;
    EXPECT_EQ(d.SrcBlend(), gfx::BlendFactor::SrcAlpha) << c.what;
    EXPECT_EQ(d.DestBlend(), gfx::BlendFactor::InvSrcAlpha) << c.what;
    for (const auto& vertex : d.vertices3D) EXPECT_EQ(vertex.color, 0x80FF4020u) << c.what;
    ExpectCorners(d, c.corners, c.what);
    EXPECT_EQ(dev.GetRenderState(gfx::RenderState::CullMode), static_cast<uint32_t>(gfx::CullMode::CounterClockwise))
        << c.what;
    EXPECT_EQ(dev.GetRenderState(gfx::RenderState::Lighting), 1u) << c.what;
    EXPECT_EQ(dev.GetRenderState(gfx::RenderState::AlphaBlendEnable), 0u) << c.what;
  }
}

TEST_F(PlayerDrawTest, HeroineIsDrawnThenHerShadowUnlessHidden) {
  PlayerInit();
  SetMove(13);  // frame 0: scale 1.08, cell (0.75, 0.75)
  player.position = Vec3{-2.0f, 1.0f, 0.0f};
  player.groundY = 0.25f;
  player.flags |= PlayerFacingRight;
  dev.ClearLog();
  // The quad is 1.08 * 2.25 = 2.43 units on a side, which puts its top-left corner at x = -2 -
  // 1.215 = -3.215 and y = 1 + 2.43 = 3.43.
  PlayerDraw();
  ASSERT_EQ(dev.Draws().size(), 2u);
  const RecordedDraw& body = dev.Draws()[0];
  const RecordedDraw& shadow = dev.Draws()[1];
  const float size = 1.08f * 2.25f;
  ASSERT_EQ(body.vertices3D.size(), 4u);
  ASSERT_EQ(shadow.vertices3D.size(), 4u);
  EXPECT_NEAR(body.vertices3D[0].x, -2.0f - size / 2, 1e-5f);
  EXPECT_NEAR(body.vertices3D[0].y, 1.0f + size, 1e-5f);
  EXPECT_FLOAT_EQ(body.vertices3D[0].u, 0.75f + 0.249f);  // facing +x mirrors the cell
  EXPECT_FLOAT_EQ(body.vertices3D[1].v, 0.75f + 0.249f);
  EXPECT_EQ(body.vertices3D[0].color, 0xFFFFFFFFu);
  EXPECT_EQ(shadow.vertices3D[0].color, 0x80000000u);
  EXPECT_FLOAT_EQ(shadow.vertices3D[0].y, 0.25f + 0.02f);
  // The shadow is mirrored along with the body, so its left edge also carries the cell's
  // right-hand u.
  EXPECT_FLOAT_EQ(shadow.vertices3D[0].u, 0.75f + 0.249f);

  player.flags |= PlayerHidden;
  dev.ClearLog();
  PlayerDraw();
  EXPECT_TRUE(dev.Draws().empty());
  PlayerFree();
}

}  // namespace
}  // namespace nimbrel
