// The debug overlay: nothing without its switches, the frame-rate line in shadow
// then green, the characters' hit shapes in order, and the depth and fog states
// it leaves behind.
#include <gtest/gtest.h>

#include <vector>

#include "app/debug_overlay.h"
#include "app/shell.h"
#include "enemy/enemy.h"
#include "files/settings.h"
#include "global_records.h"
#include "platform/null/recording_device.h"
#include "player/player.h"
#include "render/device.h"

namespace nimbrel {
namespace {

using gfx::RenderState;

class DebugOverlay : public GlobalRecordsTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateRenderDevice(&device_, false), 1);
    settings.configFlags = 0;
    settings.debugFlags = 0;
    DisarmHitShape(&player.attackShape);
    DisarmHitShape(&player.bodyShape);
    for (Enemy& e : enemyPool) e.flags = 0;
    MatrixIdentity(&world_);
    attack_ = HitShape{0x13, &world_, {1, 0, 0}, nullptr, {0, 0, 0}, 1.0f};
    body_ = HitShape{0x15, &world_, {0, 1, 0}, nullptr, {0, 0, 0}, 0.5f};
    device_.ClearLog();
  }
  void TearDown() override { ReleaseRenderDevice(); }
  RecordingDevice device_;
  Matrix world_{};
  HitShape attack_{}, body_{};
};

TEST(DebugOverlayText, FormatsFpsAndLoad) {
  const struct {
    int32_t fps;
    float load;
    const char* want;
  } cases[] = {
      {60, 42.5f, "FPS 60( 42.5%)"},
      {7, 0.0f, "FPS 07(  0.0%)"},
      {120, 100.0f, "FPS 120(100.0%)"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFpsLine(c.fps, c.load), c.want);
}

TEST_F(DebugOverlay, BothSwitchesClearDrawNothingAndLeaveDepthAlone) {
  player.bodyShape = body_;
  device_.SetRenderState(RenderState::ZEnable, 0);
  device_.SetRenderState(RenderState::FogEnable, 1);
  settings.configFlags = FlagFastForward | FlagNoEffects;  // other bits do not count
  DrawDebugOverlay();
  EXPECT_TRUE(device_.Draws().empty());
  EXPECT_EQ(device_.GetRenderState(RenderState::ZEnable), 0u);
  EXPECT_EQ(device_.GetRenderState(RenderState::FogEnable), 1u);
}

TEST_F(DebugOverlay, FpsLineDrawsShadowThenGreenWithoutDepthTest) {
  settings.configFlags = FlagDebugOverlay;
  frameStats.shownFps = 60;
  frameStats.loadFigure = 42.5f;
  device_.SetRenderState(RenderState::FogEnable, 0);
  DrawDebugOverlay();
  const auto& draws = device_.Draws();
  ASSERT_GE(draws.size(), 2u);
  // The shadow's glyphs come first and sit one pixel right and down of the green ones.
  const RecordedDraw& first = draws.front();
  const RecordedDraw& last = draws.back();
  ASSERT_FALSE(first.vertices2D.empty());
  ASSERT_FALSE(last.vertices2D.empty());
  EXPECT_EQ(first.vertices2D[0].color, 0xFF000000u);
  EXPECT_EQ(last.vertices2D[0].color, 0xFF00FF00u);
  const RecordedDraw& firstGreen = draws[draws.size() / 2];
  EXPECT_EQ(firstGreen.vertices2D[0].color, 0xFF00FF00u);
  EXPECT_FLOAT_EQ(first.vertices2D[0].x - firstGreen.vertices2D[0].x, 1.0f);
  EXPECT_FLOAT_EQ(first.vertices2D[0].y - firstGreen.vertices2D[0].y, 1.0f);
  for (const RecordedDraw& d : draws) EXPECT_EQ(d.State(RenderState::ZEnable), 0u);
  // Depth test back on; fog on after debug text whatever it was before.
  EXPECT_EQ(device_.GetRenderState(RenderState::ZEnable), 1u);
  EXPECT_EQ(device_.GetRenderState(RenderState::FogEnable), 1u);
}

TEST_F(DebugOverlay, HitShapesOfTheHeroineThenEveryEnemyInPoolOrder) {
  player.attackShape = attack_;
  player.bodyShape = body_;
  // Slot 1 is free: its armed shapes are not drawn. Slot 3's body is excluded
  // (magenta) and its attack armed (red); slot 5 has only its body.
  enemyPool[1].flags = 0;
  enemyPool[1].bodyShape = body_;
  enemyPool[3].flags = EnemyAlive;
  enemyPool[3].bodyShape = HitShape{0x1D, &world_, {6, 0, 0}, nullptr, {0, 0, 0}, 0.5f};
  enemyPool[3].attackShape = HitShape{0x13, &world_, {7, 0, 0}, nullptr, {0, 0, 0}, 0.5f};
  enemyPool[5].flags = EnemyAlive;
  enemyPool[5].bodyShape = HitShape{0x15, &world_, {5, 0, 0}, nullptr, {0, 0, 0}, 0.5f};
  for (uint32_t configFlags : {0u, static_cast<uint32_t>(FlagDebugOverlay)}) {
    SCOPED_TRACE(configFlags);
    settings.configFlags = configFlags;
    settings.debugFlags = ShowHitShapes;
    device_.ClearLog();
    DrawDebugOverlay();
    std::vector<uint32_t> circleColours;
    for (const RecordedDraw& d : device_.Draws()) {
      EXPECT_EQ(d.State(RenderState::ZEnable), 0u);
      if (d.kind == DrawKind::Primitive3D) circleColours.push_back(d.vertices3D[0].color);
    }
    EXPECT_EQ(circleColours,
              (std::vector<uint32_t>{0xFFFF0000, 0xFF0000FF, 0xFFFF00FF, 0xFFFF0000, 0xFF0000FF}));
    EXPECT_EQ(device_.GetRenderState(RenderState::ZEnable), 1u);
    // The 3D lines switch fog off and leave it off, also after the text.
    EXPECT_EQ(device_.GetRenderState(RenderState::FogEnable), 0u);
  }
}

}  // namespace
}  // namespace nimbrel
