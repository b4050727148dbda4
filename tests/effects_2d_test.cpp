// 2D screen effects: script timing (steps end in the draw), delays, children,
// restarts, the pool limit and the four layers, on the recording device.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/math.h"
#include "effects/effect2d.h"
#include "game/game.h"
#include "global_records.h"
#include "platform/null/recording_device.h"
#include "render/device.h"
#include "render/texture.h"

namespace nimbrel {
namespace {

class Effects2DTest : public GlobalRecordsTest {
 protected:
  void SetUp() override {
    BuildSineTable();
    CreateRenderDevice(&device, false);
    gameState = GameState{};
    ClearEffects2D();
    std::vector<uint8_t> pixels(256 * 256 * 4, 255);
    for (int i = 0; i < 6; ++i) {
      effectImages[i] = new Texture{0, device.CreateTexture(256, 256, pixels.data(), false), 256, 256};
    }
  }
  void TearDown() override {
    for (Texture* t : effectImages) FreeTexture(t);
    ClearEffects2D();
    ReleaseRenderDevice();
  }
  // One game frame: the update, then the four caption layers.
  static void Frame(bool draw = true) {
    UpdateEffects2D();
    if (!draw) return;
    for (int layer = 0; layer < 4; ++layer) DrawEffects2D(layer);
  }
  static int CountScript(int script) {
    int n = 0;
    for (const Effect2D& e : effects2D) n += e.script == script;
    return n;
  }
  RecordingDevice device;
};

TEST_F(Effects2DTest, DelayedPiecesStartInTurnSpreadAndFadeOut) {
  for (int i = 0; i < 7; ++i) ASSERT_NE(SpawnEffect2D(static_cast<int16_t>(23 + i), 320, 240, 2 * i), nullptr);
  // A delay of 0 or 1 starts at the first update; a delay of d, d - 1 updates later.
  auto startFrame = [](int i) { return i == 0 ? 1 : 2 * i; };
  float spread[7] = {};
  for (int frame = 1; frame <= 12 + 150; ++frame) {
    Frame();
    for (int i = 0; i < 7; ++i) {
      const Effect2D& e = effects2D[i];
      int start = startFrame(i);
      int age = frame - start;  // updates run since the start, less one
      if (age < 0) {
        ASSERT_EQ(e.width, 0) << "piece " << i << " frame " << frame;
      } else if (age <= 147) {
        ASSERT_EQ(e.script, 23 + i) << "piece " << i << " frame " << frame;
        ASSERT_EQ(e.width, 64);
      } else {
        ASSERT_EQ(e.script, -1) << "piece " << i << " frame " << frame;  // faded out at 2 a frame
      }
      if (age == 20) spread[i] = e.offsetX;  // one frame of kick, twenty of braking
    }
  }
  EXPECT_EQ(spread[3], 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_LT(spread[i], spread[i + 1]);
    EXPECT_FLOAT_EQ(spread[i], -spread[6 - i]);  // mirror pairs
  }
}

TEST_F(Effects2DTest, DigitChildCopiesTheCellAndOnlyFadesAndGrows) {
  struct Case {
    const char* name;
    int parentSlot;
    int childSlot;
  };
  for (Case c : {Case{"child after the parent", 0, 1}, Case{"child before the parent", 5, 2}}) {
    SCOPED_TRACE(c.name);
    ClearEffects2D();
    for (int i = 0; i < c.parentSlot; ++i) SpawnEffect2D(8, 0, 0, 100000);  // waiting fillers
    Effect2D* digit = SpawnEffect2DCell(21, 12, 24, 0, 3, 1, 0);
    ASSERT_EQ(digit, &effects2D[c.parentSlot]);
    if (c.parentSlot > c.childSlot) ClearEffect2D(&effects2D[c.childSlot]);
    for (int frame = 0; frame < 9; ++frame) Frame();  // steps 0 and 1
    EXPECT_EQ(CountScript(22), 0);
    Frame();  // step 2 starts one child at the digit's place
    const Effect2D& child = effects2D[c.childSlot];
    ASSERT_EQ(child.script, 22);
    EXPECT_EQ(child.cellColumn, 3);
    EXPECT_EQ(child.cellRow, 1);
    EXPECT_FLOAT_EQ(child.baseX, 582);  // the digit's base (0, 0) plus its offset
    EXPECT_FLOAT_EQ(child.baseY, 94);
    EXPECT_FLOAT_EQ(child.fade, 128);  // updated once in this frame, wherever it landed
    for (int frame = 1; frame <= 20; ++frame) {
      Frame();
      EXPECT_FLOAT_EQ(child.fade, 128 + 2.0f * frame);
      EXPECT_NEAR(child.scaleX, 1 + 0.05f * frame, 1e-4);
      EXPECT_FLOAT_EQ(child.baseX + child.offsetX, 582);
      EXPECT_FLOAT_EQ(child.baseY + child.offsetY, 94);
    }
    EXPECT_EQ(CountScript(22), 1);
  }
}

TEST_F(Effects2DTest, RestartShowsACaptionAtFullStrengthAgain) {
  Effect2D* caption = SpawnEffect2D(18, 0, 0, 0);
  ASSERT_NE(caption, nullptr);
  for (int frame = 0; frame < 1 + 8 + 120 + 10; ++frame) Frame();
  ASSERT_EQ(caption->step, 3);
  ASSERT_FLOAT_EQ(caption->fade, 80);
  RestartEffect2D(caption, 2);
  for (int frame = 1; frame <= 120; ++frame) {
    device.ClearLog();
    Frame();
    ASSERT_EQ(device.Draws().size(), 1u);
    ASSERT_EQ(device.Draws()[0].vertices2D[0].color >> 24, 255u) << "frame " << frame;
    EXPECT_EQ(caption->step, frame < 120 ? 2 : 3);
  }
  Frame();
  EXPECT_FLOAT_EQ(caption->fade, 8);
}

TEST_F(Effects2DTest, InstantStepHandsOverAndRunsTheNextStepInTheSameUpdate) {
  // Script 30 (the iris): step 0 is instant, so its first update applies step 0
  // and then step 1 before anything is drawn.
  Effect2D* iris = SpawnEffect2D(30, 320, 240, 0);
  ASSERT_NE(iris, nullptr);
  UpdateEffects2D();
  EXPECT_EQ(iris->step, 1);
  EXPECT_EQ(iris->stepFrames, 1);
  EXPECT_FLOAT_EQ(iris->fade, 240 - 8);
  EXPECT_NEAR(iris->scaleX, 1 - 0.9f + 0.03f, 1e-5);
  EXPECT_FLOAT_EQ(iris->rotation, 0.10471976f);
  // That update was step 1's first of 30; it ends in the draw of its 30th.
  for (int frame = 0; frame < 28; ++frame) Frame();
  EXPECT_EQ(iris->step, 1);
  Frame();
  EXPECT_EQ(iris->step, 2);
}

TEST_F(Effects2DTest, FullPoolReturnsNoneAndChangesNothing) {
  for (int i = 0; i < kEffect2DCount; ++i) ASSERT_NE(SpawnEffect2D(5, 0, 0, i), nullptr);
  std::vector<uint8_t> before(sizeof(effects2D));
  std::memcpy(before.data(), effects2D, sizeof(effects2D));
  EXPECT_EQ(SpawnEffect2D(3, 10, 10, 0), nullptr);
  EXPECT_EQ(SpawnEffect2DCell(21, 10, 10, 45, 1, 1, 0), nullptr);
  EXPECT_EQ(std::memcmp(before.data(), effects2D, sizeof(effects2D)), 0);
}

TEST_F(Effects2DTest, TimedStepLastsItsDurationAndEndsInTheDraw) {
  struct Case {
    const char* name;
    bool draw;
    bool paused;
    int stepAfter;
  };
  // Script 7: step 0 lasts one frame, step 1 thirty.
  for (Case c : {Case{"drawn", true, false, 2}, Case{"not drawn", false, false, 1},
                 Case{"drawn while paused", true, true, 1}}) {
    SCOPED_TRACE(c.name);
    ClearEffects2D();
    gameState.flags = 0;
    Effect2D* e = SpawnEffect2D(7, 0, 0, 0);
    Frame();
    ASSERT_EQ(e->step, 1);
    for (int frame = 1; frame < 30; ++frame) Frame();
    ASSERT_EQ(e->step, 1);
    ASSERT_EQ(e->stepFrames, 29);
    if (c.paused) gameState.flags |= GameFlagPaused;
    UpdateEffects2D();
    EXPECT_EQ(e->stepFrames, 30);
    for (int i = 0; i < 3; ++i) {
      if (c.draw)
        for (int layer = 0; layer < 4; ++layer) DrawEffects2D(layer);
    }
    EXPECT_EQ(e->step, c.stepAfter);
    if (c.stepAfter == 2) {
      EXPECT_EQ(e->stepFrames, 0);
    }
  }
}

TEST_F(Effects2DTest, EveryScriptEndsBySelfExceptTheHeldPictures) {
  for (int16_t script = 3; script < kEffect2DScriptCount; ++script) {
    SCOPED_TRACE(script);
    ClearEffects2D();
    Effect2D* e = SpawnEffect2D(script, 0, 0, 0);
    ASSERT_NE(e, nullptr);
    for (int frame = 0; frame < 1000; ++frame) Frame();
    // The two big pictures stay until their caller clears them.
    bool held = script == 10 || script == 11;
    EXPECT_EQ(e->script, held ? script : -1);
    int live = 0;
    for (const Effect2D& x : effects2D) live += x.script != -1;
    EXPECT_EQ(live, held ? 1 : 0);
  }
  ClearEffects2DByScript(10);
  ClearEffects2DByScript(11);
  EXPECT_EQ(FindEffect2D(11), nullptr);
}

TEST_F(Effects2DTest, EachScriptDrawsInItsLayer) {
  struct Case {
    int16_t script;
    int layer;
  };
  for (Case c : {Case{19, 0}, Case{8, 1}, Case{13, 2}, Case{30, 3}}) {
    SCOPED_TRACE(c.script);
    ClearEffects2D();
    SpawnEffect2D(c.script, 0, 0, 0);
    UpdateEffects2D();
    for (int layer = 0; layer < 4; ++layer) {
      device.ClearLog();
      DrawEffects2D(layer);
      EXPECT_EQ(device.Draws().size(), layer == c.layer ? 1u : 0u) << "layer " << layer;
    }
  }
}

TEST_F(Effects2DTest, SpriteIsCentredOnItsBasePlusOffset) {
  // Script 8 sets its offset to the screen centre; callers spawn it at (0, 0).
  SpawnEffect2D(8, 0, 0, 0);
  device.ClearLog();
  Frame();
  ASSERT_EQ(device.Draws().size(), 1u);
  const auto& v = device.Draws()[0].vertices2D;
  ASSERT_EQ(v.size(), 4u);
  EXPECT_FLOAT_EQ((v[0].x + v[3].x) / 2, 320);
  EXPECT_FLOAT_EQ((v[0].y + v[3].y) / 2, 240);
  EXPECT_FLOAT_EQ(v[1].x - v[0].x, 128 * 6);  // five times bigger than 1 in step 0
  EXPECT_EQ(v[0].color, 0x0FFFFFFFu);         // fade 240
}

}  // namespace
}  // namespace nimbrel
