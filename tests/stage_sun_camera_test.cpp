// Stage, sun, lens flare and camera on the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/math.h"
#include "files/settings.h"
#include "game/game.h"
#include "global_records.h"
#include "platform/null/recording_device.h"
#include "render/device.h"
#include "render/model.h"
#include "render/texture.h"
#include "stage/camera.h"
#include "stage/stage.h"

namespace nimbrel {
namespace {

// Bits the tests put in gameState.flags: kEvening makes the flare fade out during StageUpdate,
// kNight keeps SunDraw from drawing anything.
constexpr int32_t kEvening = 1 << 5;
constexpr int32_t kNight = 1 << 6;

// Builds the smallest model the draw code can take: one triangle facing -z, with one material, a
// null texture and one selfLit entry to match. The scale has to be set before UpdateModelMatrix.
// The caller owns the result, which Mesh() hands to the fixture.
Model* MakeMesh(gfx::Device& device) {
  auto* model = new Model{};
  model->mesh = device.CreateMesh({{0, 0, 0, 0, 0, -1, 0, 0}, {1, 0, 0, 0, 0, -1, 1, 0}, {0, 1, 0, 0, 0, -1, 0, 1}},
                                  {0, 1, 2}, {{0, 3}});
  model->materialCount = 1;
  model->materials.resize(1);
  model->textures.resize(1, nullptr);
  model->selfLit = std::vector<uint8_t>(1, 0);
  model->scale = {1, 1, 1};
  UpdateModelMatrix(model);
  return model;
}

// Puts the global records back to a known state before each test and draws on a RecordingDevice,
// whose log the tests read. Models and the flare texture made by a test belong to the fixture.
class StageTest : public GlobalRecordsTest {
 protected:
  void SetUp() override {
    CreateRenderDevice(&device, false);
    BuildSineTable();
    gameState = GameState{};
    RunFlags = 0;
    settings.difficulty = 2;
    stage = Stage{};
    camera = Camera{};
  }
  void TearDown() override {
    // Models and texture go first, while the render device they were made on is still installed.
    for (Model*& m : owned) FreeModel(m);
    FreeTexture(flare);
    ReleaseRenderDevice();
  }
  // The fixture keeps ownership. Later calls may move the vector's storage, but the returned
  // pointer stays good because only pointers are stored.
  Model* Mesh() {
    owned.push_back(MakeMesh(device));
    return owned.back();
  }
  static Matrix Identity() {
    Matrix m;
    MatrixIdentity(&m);
    return m;
  }
  // The eye the camera last gave the device: the inverse view's translation.
  static Vec3 ViewEye() {
    const Matrix& m = renderDevice.inverseView;
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
  }
  RecordingDevice device;
  std::vector<Model*> owned;
  Texture* flare = nullptr;
};

TEST_F(StageTest, SunClimbsFromItsMorningPlaceAndStopsAtTwoHundredDegrees) {
  struct Case {
    const char* name;
    bool endless;
    int32_t difficulty;
    int32_t stopFrame;  // k reaches 1.5
  };
  // The endless case keeps difficulty 2 yet stops at 2700 instead of 3600, which shows that the
  // run flag outweighs the difficulty setting.
  for (Case c : {Case{"normal, difficulty 2", false, 2, 3600}, Case{"normal, difficulty 3", false, 3, 2700},
                 Case{"endless", true, 2, 2700}}) {
    SCOPED_TRACE(c.name);
    RunFlags = c.endless ? static_cast<uint32_t>(RunEndless) : 0u;
    settings.difficulty = c.difficulty;
    SetSunByTime(0);
    // This is (20 sin a, 17 cos a) at a = -25 degrees, so the whole path to the stop covers 225
    // degrees.
    EXPECT_NEAR(stage.sunPosition.x, -8.45f, 0.01f);
    EXPECT_NEAR(stage.sunPosition.y, 15.41f, 0.01f);
    EXPECT_FLOAT_EQ(stage.sunPosition.z, 30);
    // Ten frames before the stop the sun must still be elsewhere; otherwise a sun that halted too
    // early would pass.
    SetSunByTime(c.stopFrame - 10);
    Vec3 before = stage.sunPosition;
    SetSunByTime(c.stopFrame);
    Vec3 stop = stage.sunPosition;
    EXPECT_NE(before.x, stop.x);
    // At 200 degrees: (20 sin 200, 17 cos 200).
    EXPECT_NEAR(stop.x, -6.84f, 0.01f);
    EXPECT_NEAR(stop.y, -15.97f, 0.01f);
    SetSunByTime(c.stopFrame + 5000);
    EXPECT_FLOAT_EQ(stage.sunPosition.x, stop.x);
    EXPECT_FLOAT_EQ(stage.sunPosition.y, stop.y);
  }
}

TEST_F(StageTest, FlareAlphaFallsFromTheScreenCentreToZeroAtThreeHundredTwentyPixels) {
  // With identity view and projection, world x 1 lies 320 pixels right of centre.
  Matrix id = Identity();
  SetScreenProjection(&id, &id);
  struct Case {
    Vec3 sun;
    uint16_t alpha;
  };
  // x 0.5 lies 160 pixels out, half of 320, so the alpha is half of 255: 127.5, expected as 128. x
  // -2 lies 640 pixels out on the other side and must stop at 0 rather than wrap in the unsigned
  // field.
  for (Case c : {Case{{0, 0, 1}, 255}, Case{{0.5f, 0, 1}, 128}, Case{{1, 0, 1}, 0}, Case{{-2, 0, 1}, 0}}) {
    SCOPED_TRACE(c.sun.x);
    stage.flags = StageDrawSun;
    stage.sunPosition = c.sun;
    StageUpdate();
    EXPECT_EQ(stage.flareAlpha, c.alpha);
  }
  // The flare comes back over 180 frames and fades out over 300 in the evening.
  stage.flareIntensity = 0;
  // After 179 steps the value must still be short of 1. Two more, one beyond the nominal 180,
  // absorb the rounding of the summed float steps and show that it stops at 1.
  for (int i = 0; i < 179; ++i) StageUpdate();
  EXPECT_LT(stage.flareIntensity, 1);
  StageUpdate();
  StageUpdate();
  EXPECT_FLOAT_EQ(stage.flareIntensity, 1);
  gameState.flags = kEvening;
  // The same bracket on the way down: above 0 after 299 steps, exactly 0 after 301.
  for (int i = 0; i < 299; ++i) StageUpdate();
  EXPECT_GT(stage.flareIntensity, 0);
  StageUpdate();
  StageUpdate();
  EXPECT_FLOAT_EQ(stage.flareIntensity, 0);
}

// The flicker as it always was while its angle fits the sine index, and the same
// look (77 degrees a frame around 0.7) through the frames of the longest endless
// game and beyond, with no conversion out of range (the sanitized pass checks).
TEST_F(StageTest, SunFlickerStaysDefinedThroughTheLongestGame) {
  // The largest product here, 77 * 139993 = 10779461, is below 2^24, so the cast to float is exact
  // and the results can be compared with ASSERT_EQ.
  for (int32_t f = 0; f < 140000; f += 7) {
    ASSERT_EQ(SunFlicker(f), SinDeg(static_cast<float>(77 * f)) * 0.02f + 0.7f) << f;
  }
  for (int32_t f = 0; f <= 600000; ++f) {
    const float v = SunFlicker(f);
    ASSERT_TRUE(v >= 0.68f && v <= 0.72f) << f;
  }
  // 77 * 600000 = 46200000 is past 2^24, so the expected angle is reduced in integers first: the
  // remainder by 360 is 120 degrees, giving about 0.717.
  EXPECT_NEAR(SunFlicker(600000), SinDeg(static_cast<float>((int64_t{77} * 600000) % 360)) * 0.02f + 0.7f, 1e-6f);
  // 77 * INT32_MAX is about 1.65e11, far beyond int32_t, so a plain 32-bit product would overflow
  // here.
  const float last = SunFlicker(INT32_MAX);
  EXPECT_TRUE(last >= 0.68f && last <= 0.72f);
}

TEST_F(StageTest, SunAndFlareOnlyByDayAndWhenLookingAlongZ) {
  std::vector<uint8_t> pixels(256 * 256 * 4, 255);
  // Allocated with new because TearDown gives it to FreeTexture; all three cases share it.
  flare = new Texture{0, device.CreateTexture(256, 256, pixels.data(), false), 256, 256};
  Matrix backwards;
  // Half a turn about y makes the z part of the view's forward row -1.
  MatrixRotationY(&backwards, 3.1415927f);
  struct Case {
    const char* name;
    int32_t flags;
    Matrix inverseView;
    size_t draws;
  };
  // Six draws are the sun mesh and five flare sprites.
  for (Case c : {Case{"day", 0, Identity(), 6}, Case{"night", kNight, Identity(), 0},
                 Case{"looking back", 0, backwards, 0}}) {
    SCOPED_TRACE(c.name);
    stage.flags = StageDrawSun;
    stage.sunModel = Mesh();
    stage.flareTexture = flare;
    stage.flareIntensity = 1;
    stage.flareAlpha = 255;
    // StageUpdate is not called here, so the screen position, intensity and alpha it would work
    // out are set by hand.
    stage.sunScreen[0] = 400;
    stage.sunScreen[1] = 300;
    gameState.flags = c.flags;
    renderDevice.inverseView = c.inverseView;
    device.ClearLog();
    SunDraw();
    ASSERT_EQ(device.Draws().size(), c.draws);
    // Checked for every case: lights and fog must be on after SunDraw, whether it drew or not.
    EXPECT_TRUE(device.LightEnabled(0) && device.LightEnabled(1));
    EXPECT_EQ(device.GetRenderState(gfx::RenderState::FogEnable), 1u);
    if (!c.draws) continue;
    const RecordedDraw& sun = device.Draws()[0];
    EXPECT_EQ(sun.kind, DrawKind::MeshSubset);
    EXPECT_EQ(sun.State(gfx::RenderState::FogEnable), 0u);
    EXPECT_TRUE(sun.lights.empty());
    EXPECT_NEAR(sun.material.diffuse.a, 0.7f, 1e-6);  // the flicker at frame 0
    // First sprite a tenth of the way from the sun (400, 300) to (240, 180): 192 wide.
    const RecordedDraw& first = device.Draws()[1];
    // The end point (240, 180) is the sun mirrored through the screen centre (320, 240). A tenth
    // of the way gives x = 400 - 16 = 384 and y = 300 - 12 = 288, and half of the 192 width is 96.
    EXPECT_FLOAT_EQ(first.vertices2D[0].x, 384 - 96);
    EXPECT_FLOAT_EQ(first.vertices2D[0].y, 288 - 96);
    EXPECT_EQ(first.vertices2D[0].color, 0xFF2020FFu);
    // A destination factor of One adds the sprite to the picture behind it.
    EXPECT_EQ(first.DestBlend(), gfx::BlendFactor::One);
    // The big ring sits at the opposite point.
    const RecordedDraw& last = device.Draws()[5];
    // The ring is 384 wide, so it reaches 192 each way; vertex 0 is its top left corner and vertex
    // 3 its bottom right.
    EXPECT_FLOAT_EQ(last.vertices2D[0].x, 240 - 192);
    EXPECT_FLOAT_EQ(last.vertices2D[3].y, 180 + 192);
  }
}

TEST_F(StageTest, DrawsSkyWithoutFogAndTheStageThreeTimesTurnedWithLightsOff) {
  stage.flags = StageDrawSky | StageDrawModel;
  stage.skyModel = Mesh();
  stage.stageModel = Mesh();
  Vec4Set(stage.skyLight, 1, 1, 1, 1);
  Vec4Set(stage.stageLight, 1, 1, 1, 0.5f);
  Vec4Set(stage.tint, 0.5f, 0.5f, 0.5f, 1);
  camera.eye = {0, 4.5f, -12.5f};
  device.ClearLog();
  StageDraw();
  ASSERT_EQ(device.Draws().size(), 4u);
  const RecordedDraw& sky = device.Draws()[0];
  EXPECT_EQ(sky.mesh, stage.skyModel->mesh);
  EXPECT_EQ(sky.State(gfx::RenderState::FogEnable), 0u);
  // Light 1 times tint 0.5 is 127.5 of 255, cut down to 127 = 0x7F, unlike the flare alpha above,
  // which goes up to 128. Alpha is 1 times 1, hence FF; the stage's 0.5 gives 7F below.
  EXPECT_EQ(sky.State(gfx::RenderState::Ambient), 0xFF7F7F7Fu);
  // The angles really are radians: 120 radians is 19 whole turns plus about 35.5 degrees, so the
  // copies stand at roughly 0, 35.5 and 71 degrees, not a third of a turn apart.
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const RecordedDraw& d = device.Draws()[1 + k];
    EXPECT_EQ(d.mesh, stage.stageModel->mesh);
    EXPECT_EQ(d.State(gfx::RenderState::FogEnable), 1u);
    EXPECT_EQ(d.State(gfx::RenderState::Ambient), 0x7F7F7F7Fu);
    EXPECT_TRUE(d.lights.empty());
    // Turned about x by 0, 120 and 240 radians.
    EXPECT_NEAR(d.world.m[1][1], std::cos(120.0f * k), 1e-5);
    EXPECT_NEAR(d.world.m[1][2], std::sin(120.0f * k), 1e-5);
  }
  EXPECT_TRUE(device.LightEnabled(0) && device.LightEnabled(1));
}

TEST_F(StageTest, TintGlidesTwoPercentOfTheGapPerUpdate) {
  Vec4Set(stage.tint, 1, 1, 1, 1);
  SetStageTint(0.1f, 0.1f, 0.8f, 1);
  StageUpdate();
  // Red goes from 1 to 0.982 and blue from 1 to 0.996, as each channel moves by its own gap.
  EXPECT_FLOAT_EQ(stage.tint[0], 1 - 0.9f * 0.02f);
  EXPECT_FLOAT_EQ(stage.tint[2], 1 - 0.2f * 0.02f);
  // Each update leaves 98 percent of the gap, so after a thousand practically nothing remains; the
  // tolerance covers float steps that become too small to register.
  for (int i = 0; i < 1000; ++i) StageUpdate();
  EXPECT_NEAR(stage.tint[0], 0.1f, 1e-4);
  EXPECT_FLOAT_EQ(stage.tint[3], 1);
}

TEST_F(StageTest, InitSetsUpSetZeroLightsAndFogWithOrWithoutItsFiles) {
  StageInit();
  EXPECT_EQ(stage.flags, StageDrawSky | StageDrawModel | StageDrawSun);
  EXPECT_EQ(stage.stageModel, stageModels[StageModelStage1]);
  EXPECT_EQ(stage.floorModel, stageModels[StageModelFloor1]);
  EXPECT_EQ(stage.skyModel, stageModels[StageModelSky]);
  EXPECT_EQ(stage.sunModel, stageModels[StageModelSun]);
  EXPECT_EQ(stageModels[10], nullptr);
  // The morning place from the set-up is replaced by the start-up place.
  EXPECT_FLOAT_EQ(stage.sunPosition.x, 15);
  EXPECT_FLOAT_EQ(stage.tint[0], 1);
  EXPECT_FLOAT_EQ(stage.stageLight[3], 0.5f);
  EXPECT_EQ(device.GetRenderState(gfx::RenderState::Ambient), 0x7F4C4C4Cu);
  EXPECT_FLOAT_EQ(device.LightAt(1).direction.x, -5);
  EXPECT_TRUE(device.LightEnabled(1));
  EXPECT_EQ(device.GetRenderState(gfx::RenderState::FogColor), 0xFFC0D0FFu);
  // Render states are 32-bit integers, so the fog distance is kept as the bits of a float and
  // turned back before comparing.
  EXPECT_FLOAT_EQ(gfx::BitsFloat(device.GetRenderState(gfx::RenderState::FogEnd)), 120);
  StageSetup(7);  // no such set: only the sun moves
  EXPECT_NEAR(stage.sunPosition.x, -8.45f, 0.01f);
  EXPECT_EQ(stage.stageModel, stageModels[StageModelStage1]);
  // Sets count from zero, so 2 selects the third stage's model.
  StageSetup(2);
  EXPECT_EQ(stage.stageModel, stageModels[StageModelStage3]);
  StageFree();
  for (Model* m : stageModels) EXPECT_EQ(m, nullptr);
  EXPECT_EQ(stage.flareTexture, nullptr);
}

class CameraTest : public StageTest {
 protected:
  // The base SetUp must come first, as it creates the render device and clears the camera that the
  // next two calls fill in.
  void SetUp() override {
    StageTest::SetUp();
    SetProjection(0.7853982f, 0.1f, 3000);
    CameraInit();
  }
};

TEST_F(CameraTest, SideViewLooksAlongZAtTheStage) {
  EXPECT_FLOAT_EQ(camera.eye.x, -0.01f);
  EXPECT_FLOAT_EQ(camera.eye.y, 4.5f);
  EXPECT_FLOAT_EQ(camera.eye.z, -12.5f);
  CameraUpdate();
  Vec3 eye = ViewEye();
  EXPECT_NEAR(eye.x, -0.01f, 1e-5);
  EXPECT_NEAR(eye.y, 4.5f, 1e-5);
  EXPECT_NEAR(eye.z, -12.5f, 1e-5);
  // One unit below the eye and 12.5 ahead. Landing on the centre of the 640 by 480 screen proves
  // that the line of sight passes through it.
  Vec3 at{-0.01f, 3.5f, 0};
  int32_t screen[2];
  WorldToScreen(screen, &at);
  EXPECT_EQ(screen[0], 320);
  EXPECT_EQ(screen[1], 240);
  // The slight downward look leaves 12.5 / sqrt(12.5^2 + 1), about 0.997, so 1 itself would be too
  // strict.
  EXPECT_GT(renderDevice.inverseView.m[2][2], 0.99f);  // forward is +z

  // Unscripted, the targets snap back every frame; scripted, the eye glides.
  camera.eyeTarget = {0, 15, -12.5f};
  CameraUpdate();
  EXPECT_FLOAT_EQ(camera.eye.y, 4.5f);
  camera.flags |= CameraScripted;
  // Set again because the unscripted update has just overwritten it. The eye then covers 8 percent
  // of the 10.5 gap, from 4.5 to 5.34.
  camera.eyeTarget = {0, 15, -12.5f};
  CameraUpdate();
  EXPECT_FLOAT_EQ(camera.eye.y, 4.5f + 10.5f * 0.08f);
}

TEST_F(CameraTest, ShakeRunsHoldPlusFadePlusOneFramesAndHoldsWhilePaused) {
  // Delay 0, hold 1 and fade 60, so the shake lasts 1 + 60 + 1 = 62 updates. The 1000 in the loop
  // only keeps a shake that never ends from hanging the test.
  CameraShake(0.2f, 0.2f, 0, 1, 60);
  int frames = 0;
  while ((camera.flags & CameraShaking) && frames < 1000) {
    CameraUpdate();
    ++frames;
    if (frames == 10) {
      // Paused: the count and the picture stand still.
      gameState.flags |= GameFlagPaused;
      // The reference picture comes from a first paused update, and the next five must repeat it
      // exactly.
      CameraUpdate();
      Vec3 held = ViewEye();
      // The held eye must be off its rest place (-0.01, 4.5); otherwise a pause that dropped the
      // shake would pass too.
      EXPECT_GT(std::fabs(held.x + 0.01f) + std::fabs(held.y - 4.5f), 1e-3);
      for (int i = 0; i < 5; ++i) {
        CameraUpdate();
        EXPECT_EQ(camera.shakeCount, 10);
        Vec3 eye = ViewEye();
        EXPECT_FLOAT_EQ(eye.x, held.x);
        EXPECT_FLOAT_EQ(eye.y, held.y);
      }
      gameState.flags &= ~GameFlagPaused;
    }
  }
  // The six paused updates are not counted in frames, so it agrees with shakeCount.
  EXPECT_EQ(frames, 62);
  EXPECT_EQ(camera.shakeCount, 62);
  // The shaking flag is already clear, and this further update shows the eye back at rest.
  CameraUpdate();
  Vec3 eye = ViewEye();
  EXPECT_NEAR(eye.x, -0.01f, 1e-5);
  EXPECT_NEAR(eye.y, 4.5f, 1e-5);
}

TEST_F(CameraTest, ShakeDelayCountsDownEvenWhilePaused) {
  gameState.flags |= GameFlagPaused;
  CameraShake(0.1f, 0.1f, 3, 4, 15);
  for (int i = 0; i < 5; ++i) CameraUpdate();
  // Five updates take the delay from 3 to -2: it runs on below zero during the pause, while the
  // shake's own count waits for the first unpaused update.
  EXPECT_EQ(camera.shakeDelay, -2);
  EXPECT_EQ(camera.shakeCount, 0);
  gameState.flags &= ~GameFlagPaused;
  CameraUpdate();
  EXPECT_EQ(camera.shakeCount, 1);
}

}  // namespace
}  // namespace nimbrel
