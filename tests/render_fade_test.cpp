/*
 * Steps the screen fade one update at a time and checks its alpha, then checks the quad it draws
 * on a recording device. A fade is started with flags, colour, start and target alpha, a frame
 * count and a delay; updates move the shared screenFade record, and drawing turns that record into
 * at most one quad for the layer asked for. The device has to be created first, because that also
 * makes the snapshot texture.
 */
#include <gtest/gtest.h>

#include "global_records.h"
#include "platform/null/recording_device.h"
#include "render/device.h"
#include "render/fade.h"

namespace nimbrel {
namespace {

// Device creation also resets what the fade needs, so the tests begin with a snapshot texture in
// place.
class FadeTest : public GlobalRecordsTest {
 protected:
  void SetUp() override { ASSERT_EQ(CreateRenderDevice(&dev, false), 1); }
  void TearDown() override { ReleaseRenderDevice(); }
  // The update on which the alpha first moves, counting from 1.
  int FirstMovingUpdate() {
    const float start = screenFade.currentAlpha;
    for (int i = 1; i <= 100; ++i) {
      UpdateScreenFade();
      if (screenFade.currentAlpha != start) return i;
    }
    // The alpha stayed put for 100 updates. No expected value is -1, so a stuck fade shows up as a
    // failure and not as an endless loop.
    return -1;
  }
  RecordingDevice dev;
};

// The update that uses up the delay already moves the alpha, so delays 0 and 1 act alike and a
// delay of 3 moves on the third update. A negative delay counts as none.
TEST_F(FadeTest, DelayCountsDownBeforeTheAlphaMoves) {
  const struct {
    int32_t delay;
    int firstMove;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {-5, 1}};
  for (const auto& c : cases) {
    StartScreenFade(0, 0, 0, 0, 255.0f, 0.0f, 10, c.delay);
    EXPECT_EQ(FirstMovingUpdate(), c.firstMove) << c.delay;
  }
}

TEST_F(FadeTest, ReachesTheTargetExactlyAndStays) {
  // The step is 255 / 30 = 8.5 per update, which leaves 246.5 after 29 updates and 255 after the
  // thirtieth.
  StartScreenFade(0, 255, 255, 255, 0.0f, 255.0f, 30, 0);
  for (int i = 1; i < 30; ++i) {
    UpdateScreenFade();
    EXPECT_LT(screenFade.currentAlpha, 255.0f) << i;
  }
  UpdateScreenFade();
  EXPECT_EQ(screenFade.currentAlpha, 255.0f);
  // One update past the end shows that the alpha does not overshoot.
  UpdateScreenFade();
  EXPECT_EQ(screenFade.currentAlpha, 255.0f);

  // Fading down stops at a non-zero target, and the alpha is held in 0..255.
  const struct {
    float start, target;
    int32_t frames;
    float after3;
  } cases[] = {
      {255.0f, 100.0f, 2, 100.0f},
      {300.0f, 400.0f, 1, 255.0f},
      {10.0f, -50.0f, 2, 0.0f},
      // No frames: the first moving update jumps to the target, even when it equals the start.
      {0.0f, 200.0f, 0, 200.0f},
      {255.0f, 255.0f, 0, 255.0f},
  };
  for (const auto& c : cases) {
    StartScreenFade(0, 0, 0, 0, c.start, c.target, c.frames, 0);
    // Three updates outlast the longest case, which takes two frames. From 10 to -50 in two frames
    // the step is -30, so the alpha would be -20 after one update and is held at 0.
    for (int i = 0; i < 3; ++i) UpdateScreenFade();
    EXPECT_EQ(screenFade.currentAlpha, c.after3) << c.start << " to " << c.target;
  }
}

TEST_F(FadeTest, LayersAndColour) {
  const struct {
    uint32_t flags;
    int layer;
    bool draws;
  } cases[] = {{0, 0, false}, {0, 1, true}, {1, 0, true}, {1, 1, false}};
  // Flag value 1 moves the fade from layer 1 to layer 0. Drawing the other layer must do nothing,
  // so both can be called in a frame without doubling the veil.
  for (const auto& c : cases) {
    StartScreenFade(c.flags, 0x12, 0x34, 0x56, 127.9f, 0.0f, 10, 0);
    dev.ClearLog();
    DrawScreenFade(c.layer);
    ASSERT_EQ(dev.Draws().size(), c.draws ? 1u : 0u) << c.flags << " layer " << c.layer;
    if (!c.draws) continue;
    const RecordedDraw& d = dev.Draws()[0];
    EXPECT_EQ(d.texture, 0u);
    // The alpha is cut to a whole number, 127.9 to 0x7F, and goes above the red, green and blue
    // bytes.
    EXPECT_EQ(d.vertices2D[0].color, 0x7F123456u);
    EXPECT_EQ(d.vertices2D[3].x, 640.0f);
    EXPECT_EQ(d.vertices2D[3].y, 480.0f);
    EXPECT_EQ(d.SrcBlend(), gfx::BlendFactor::SrcAlpha);
  }
  // Nothing is drawn at alpha 0.
  StartScreenFade(0, 255, 255, 255, 0.0f, 0.0f, 10, 0);
  dev.ClearLog();
  DrawScreenFade(1);
  EXPECT_TRUE(dev.Draws().empty());
}

TEST_F(FadeTest, SnapshotFreezesTheLastFrame) {
  ASSERT_NE(screenFade.snapshotTexture, nullptr);
  StartScreenFade(FadeSnapshot, 255, 128, 0, 255.0f, 0.0f, 60, 0);
  // The copy is made when the fade starts, before anything is drawn, so later frames cannot change
  // the frozen picture.
  ASSERT_EQ(dev.Copies().size(), 1u);
  EXPECT_EQ(dev.Copies()[0].target, screenFade.snapshotTexture->texture);
  EXPECT_EQ(dev.Copies()[0].source.right, 640);
  EXPECT_EQ(dev.Copies()[0].source.bottom, 480);
  dev.ClearLog();
  DrawScreenFade(1);
  ASSERT_EQ(dev.Draws().size(), 1u);
  const RecordedDraw& d = dev.Draws()[0];
  EXPECT_EQ(d.texture, screenFade.snapshotTexture->texture);
  EXPECT_EQ(d.vertices2D[0].color, 0xFFFF8000u);
  // The picture fills just the 640 x 480 corner of the 1024 x 512 texture. The far edge is sampled
  // half a texel further on.
  EXPECT_EQ(d.vertices2D[3].u, 640.5f / 1024.0f);
  EXPECT_EQ(d.vertices2D[3].v, 480.5f / 512.0f);

  // Without a snapshot texture the flag is dropped and the plain veil is drawn.
  FreeScreenFade();
  StartScreenFade(FadeSnapshot | FadeLowerLayer, 255, 128, 0, 255.0f, 0.0f, 60, 0);
  // Only the snapshot bit is removed; the layer choice survives.
  EXPECT_EQ(screenFade.flags, static_cast<uint32_t>(FadeLowerLayer));
  dev.ClearLog();
  DrawScreenFade(0);
  ASSERT_EQ(dev.Draws().size(), 1u);
  EXPECT_EQ(dev.Draws()[0].texture, 0u);
  EXPECT_TRUE(dev.Copies().empty());
}

}  // namespace
}  // namespace nimbrel
