// Enemy drawing on the recording device: the live count, two quads per enemy in
// slot order (sprite, then shadow), the cell of the current frame, the mirror by
// facing, the fade in both alphas, and the shadow of a knocked enemy at the floor.
#include <gtest/gtest.h>

#include "enemy_test_support.h"
#include "platform/null/recording_device.h"
#include "render/device.h"

namespace nimbrel {
namespace {

class EnemyDrawTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    ASSERT_EQ(CreateRenderDevice(&dev_, false), 1);
    dev_.ClearLog();
  }
  void TearDown() override {
    ReleaseRenderDevice();
    EnemyTest::TearDown();
  }
  const std::vector<RecordedDraw>& Draws() const { return dev_.Draws(); }

 private:
  RecordingDevice dev_;
};

TEST_F(EnemyDrawTest, CountsTheLiveAndDrawsEachWithItsShadow) {
  gameState.liveEnemies = 99;
  Enemy* walker = Spawn(-2.0f);
  SetEnemyMove(walker, EnemyWalk);  // cell (0.25, 0)
  Enemy* gone = Spawn(0.0f);
  gone->flags &= ~EnemyAlive;
  Enemy* knocked = Spawn(3.0f, -0.7f);
  SetEnemyMove(knocked, EnemyKnockedFlat);  // cell (0.5, 0), knocked
  knocked->flags |= EnemyFacesRight;
  knocked->groundY = -0.7f;
  knocked->fade = 0.5f;
  EnemiesDraw();
  EXPECT_EQ(gameState.liveEnemies, 2);

  std::vector<const RecordedDraw*> quads;
  for (const RecordedDraw& d : Draws()) {
    if (d.kind == DrawKind::Primitive3D) quads.push_back(&d);
  }
  ASSERT_EQ(quads.size(), 4u);
  const struct {
    const char* what;
    uint32_t color;
    float leftU, topV, shadowY;  // shadowY < -10: not a shadow
  } want[] = {
      {"walker", 0xFFFFFFFF, 0.25f, 0.0f, -100},
      {"walker's shadow", 0x80000000, 0.25f, 0.0f, 0.02f},
      // Faces +x: mirrored. Half faded: alpha trunc(127.5) and trunc(64).
      {"knocked", 0x7FFFFFFF, 0.5f + 0.249f, 0.0f, -100},
      {"knocked's shadow", 0x40000000, 0.5f + 0.249f, 0.0f, 0.02f},  // at the floor, not 0.7 below it
  };
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(want[i].what);
    const std::vector<gfx::Vertex3D>& v = quads[i]->vertices3D;
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].color, want[i].color);
    EXPECT_FLOAT_EQ(v[0].u, want[i].leftU);
    EXPECT_FLOAT_EQ(v[0].v, want[i].topV);
    EXPECT_FLOAT_EQ(v[1].v, want[i].topV + 0.499f);  // the sheet is two cells high
    if (want[i].shadowY > -10) EXPECT_NEAR(v[0].y, want[i].shadowY, 1e-5f);
    else EXPECT_NEAR(v[0].y - v[1].y, 2.0f - 0.01f, 1e-5f);  // a square of side 2
  }
}

}  // namespace
}  // namespace nimbrel
