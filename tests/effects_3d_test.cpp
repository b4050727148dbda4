// 3D mesh effects: spawn forms, the motion and follow rules, step timing, wings
// that end with the heroine's animation, children, and the draw by pass.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/math.h"
#include "effects/effect3d.h"
#include "files/settings.h"
#include "game/game.h"
#include "global_records.h"
#include "platform/null/recording_device.h"
#include "render/device.h"
#include "render/model.h"

namespace nimbrel {
namespace {

int32_t currentAnimation = 0;
int32_t ReadAnimation() { return currentAnimation; }

// A one-triangle mesh with one material, standing in for every effect mesh.
Model* MakeMesh(gfx::Device& device) {
  auto* model = new Model{};
  model->mesh = device.CreateMesh({{0, 0, 0, 0, 0, -1, 0, 0}, {1, 0, 0, 0, 0, -1, 1, 0}, {0, 1, 0, 0, 0, -1, 0, 1}},
                                  {0, 1, 2}, {{0, 3}});
  model->materialCount = 1;
  model->materials.resize(1);
  model->textures.resize(1, nullptr);
  model->selfLit = std::vector<uint8_t>(1, 0);
  model->scale = {1, 1, 1};
  MatrixIdentity(&model->world);
  return model;
}

class Effects3DTest : public GlobalRecordsTest {
 protected:
  void SetUp() override {
    BuildSineTable();
    CreateRenderDevice(&device, false);
    renderDevice.inverseView = Identity();
    gameState = GameState{};
    settings.configFlags = 0;
    currentAnimation = 0;
    SetPlayerAnimationSource(ReadAnimation);
    SeedRandom(7);
    ClearEffects3D();
    for (int i = 0; i < kEffectMeshCount; ++i) effectMeshes[i] = MakeMesh(device);
  }
  void TearDown() override {
    FreeEffectMeshes();
    ClearEffects3D();
    SetPlayerAnimationSource(nullptr);
    ReleaseRenderDevice();
  }
  static Matrix Identity() {
    Matrix m;
    MatrixIdentity(&m);
    return m;
  }
  static int CountScript(int script) {
    int n = 0;
    for (const Effect3D& e : effects3D) n += e.script == script;
    return n;
  }
  RecordingDevice device;
  Vec3 origin{0, 1, 0};
};

TEST_F(Effects3DTest, TurnedSpawnDrawsOneRandomYawPerInstance) {
  SeedRandom(99);
  std::vector<float> expected;
  for (int i = 0; i < 16; ++i) expected.push_back(RandomFloat(0, 6.2831855f));
  uint32_t after = RandomState();
  SeedRandom(99);

  Effect3D* last = SpawnEffect3DTurned(16, 4, MeshSphere3, &origin, Vec3{0, kRandomAngle, 0});
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last, &effects3D[15]);
  EXPECT_EQ(RandomState(), after);  // exactly one draw per instance
  for (int i = 0; i < 16; ++i) {
    // Step 0 turns the instance a quarter turn about its x axis, then by the yaw
    // about its y axis, which now lies along world z: the local x axis (row 0)
    // points at (cos yaw, sin yaw, 0), shortened by the shrink.
    const Matrix& m = effects3D[i].world;
    float yaw = std::atan2(m.m[0][1], m.m[0][0]);
    float want = std::atan2(std::sin(expected[i]), std::cos(expected[i]));
    EXPECT_NEAR(yaw, want, 1e-4) << "instance " << i;
    EXPECT_EQ(effects3D[i].turn.y, 0);  // the turn is spent once applied
  }
}

TEST_F(Effects3DTest, BillboardFacesTheCameraWithItsSpinAsAnAbsoluteRoll) {
  Matrix turned;
  MatrixRotationY(&turned, 0.5f);
  renderDevice.inverseView = turned;
  Effect3D* e = SpawnEffect3D(1, 8, MeshMissileSmoke, &origin);  // step 1 spins 0.04 about z
  ASSERT_NE(e, nullptr);
  for (int i = 0; i < 10; ++i) UpdateEffects3D();
  ASSERT_EQ(e->step, 1);
  EXPECT_NEAR(e->turn.z, 0.4f, 1e-5);
  float s = e->scale.x;
  EXPECT_NEAR(s, 0.7f, 1e-5);
  // Row 0 = s (cos r . camera right + sin r . camera up); row 2 = s . camera forward.
  const Matrix& m = e->world;
  EXPECT_NEAR(m.m[0][0], s * std::cos(0.4f) * turned.m[0][0], 1e-5);
  EXPECT_NEAR(m.m[0][1], s * std::sin(0.4f), 1e-5);
  EXPECT_NEAR(m.m[0][2], s * std::cos(0.4f) * turned.m[0][2], 1e-5);
  EXPECT_NEAR(m.m[2][0], s * turned.m[2][0], 1e-5);
  EXPECT_NEAR(m.m[2][2], s * turned.m[2][2], 1e-5);
  EXPECT_FLOAT_EQ(m.m[3][0], e->position.x);
}

TEST_F(Effects3DTest, FollowStopsForGoodOnceLeftBehind) {
  Vec3 heroine{0, 0, 0};
  Effect3D* e = SpawnEffect3D(1, 27, MeshSphere2, &heroine);
  ASSERT_NE(e, nullptr);
  heroine = {0.6f, 0, 0};
  UpdateEffects3D();  // step 1 follows
  EXPECT_FLOAT_EQ(e->position.x, 0.6f);
  heroine = {2.0f, 0, 0};  // a jump of 1.4
  UpdateEffects3D();
  EXPECT_FLOAT_EQ(e->position.x, 0.6f);
  EXPECT_EQ(e->target, nullptr);
  heroine = {0.7f, 0, 0};  // back within reach: still left behind
  UpdateEffects3D();
  EXPECT_FLOAT_EQ(e->position.x, 0.6f);
}

TEST_F(Effects3DTest, WingEndsOnAnimationChangeOnlyInItsLastStep) {
  struct Case {
    int script;
    bool changeEarly;  // the animation changes while the wing is still in steps 0-3
  };
  for (Case c : {Case{29, false}, Case{29, true}, Case{31, false}, Case{31, true}}) {
    SCOPED_TRACE(testing::Message() << "script " << c.script << " early " << c.changeEarly);
    ClearEffects3D();
    currentAnimation = 3;
    Vec3 heroine{0, 0, 0};
    Effect3D* e = SpawnEffect3DTurned(1, c.script, MeshWing, &heroine, Vec3{0, 0, 0});
    ASSERT_NE(e, nullptr);
    e->stamp = 3;
    if (c.changeEarly) currentAnimation = 4;
    // Steps 0 to 3 last 1 + 5 + 3 + 1 updates; the spawn gave the first.
    for (int i = 1; i < 10; ++i) {
      ASSERT_LT(e->step, 4);
      UpdateEffects3D();
      ASSERT_EQ(e->script, c.script) << "update " << i;
    }
    ASSERT_EQ(e->step, 4);  // on time whether or not the animation changed
    UpdateEffects3D();
    if (c.changeEarly) {
      EXPECT_EQ(e->script, -1);  // the first update in step 4 sees the change
      continue;
    }
    for (int i = 0; i < 20; ++i) UpdateEffects3D();
    ASSERT_EQ(e->script, c.script);  // step 4 lasts for ever while the animation holds
    currentAnimation = 9;
    UpdateEffects3D();
    EXPECT_EQ(e->script, -1);
  }
}

TEST_F(Effects3DTest, GrowMinusNinetyNineShrinksToAHundredthThenGrowsBack) {
  struct Case {
    int script;
    float grow;  // step 1
  };
  for (Case c : {Case{23, 0.07f}, Case{25, 0.05f}, Case{29, 0.1f}, Case{31, 0.06f}}) {
    SCOPED_TRACE(c.script);
    ClearEffects3D();
    Effect3D* e = SpawnEffect3DTurned(1, c.script, MeshWing, &origin, Vec3{0, 0, 0});
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->scale.x, 0.01f, 1e-6);
    EXPECT_NEAR(e->scale.z, 0.01f, 1e-6);
    // The matrix carries the scale: the rows are rescaled, not shrunk again.
    EXPECT_NEAR(e->world.m[0][0], 0.01f, 1e-6);
    UpdateEffects3D();
    EXPECT_NEAR(e->scale.x, 0.01f + c.grow, 1e-6);
    EXPECT_NEAR(e->world.m[0][0], 0.01f + c.grow, 1e-6);
  }
}

TEST_F(Effects3DTest, StepThatStartsAChildEveryFrameStartsOnePerUpdate) {
  Vec3 heroine{0, 0, 0};
  SpawnEffect3D(1, 27, MeshSphere2, &heroine);
  EXPECT_EQ(CountScript(28), 0);  // step 0 starts none
  for (int i = 1; i <= 7; ++i) {
    UpdateEffects3D();
    EXPECT_EQ(CountScript(28), i);
  }
  // A child in a later slot than its parent is advanced again in the same pass:
  // spawn update (step 0), then the pass (step 1, one frame), so it is in step 2.
  const Effect3D& newest = effects3D[7];
  EXPECT_EQ(newest.script, 28);
  EXPECT_EQ(newest.step, 2);
  EXPECT_NEAR(newest.alpha, 1 - 0.4f - 0.02f, 1e-6);
}

TEST_F(Effects3DTest, SpawnedBeforeThePassAdvancesTwiceInItsFirstFrame) {
  Effect3D* e = SpawnEffect3D(1, 1, MeshSphere3, &origin);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->step, 1);  // step 0 (duration 0) ran in the spawn
  EXPECT_FLOAT_EQ(e->scale.x, 2);
  EXPECT_FLOAT_EQ(e->alpha, 1);
  UpdateEffects3D();
  EXPECT_FLOAT_EQ(e->alpha, 0.75f);
  for (int i = 0; i < 3; ++i) UpdateEffects3D();
  EXPECT_EQ(e->script, -1);  // alpha reached 0
}

TEST_F(Effects3DTest, HitStopHoldsOnlyStepsThatAskForIt) {
  Vec3 heroine{0, 0, 0};
  Effect3D* wing = SpawnEffect3DTurned(1, 23, MeshWing, &heroine, Vec3{0, 0, 0});
  Effect3D* flash = SpawnEffect3D(1, 1, MeshSphere3, &origin);
  gameState.hitStop = 3;
  UpdateEffects3D();
  EXPECT_NEAR(wing->scale.x, 0.01f, 1e-6);  // step 1 holds on a hit pause
  EXPECT_FLOAT_EQ(flash->alpha, 0.75f);
}

TEST_F(Effects3DTest, SpawnFailures) {
  struct Case {
    const char* name;
    int freeSlots;
    uint32_t configFlags;
    int started;
  };
  for (Case c : {Case{"pool short of room", 2, 0, 2}, Case{"effects switched off", 512, FlagNoEffects, 0}}) {
    SCOPED_TRACE(c.name);
    ClearEffects3D();
    for (int i = 0; i < kEffect3DCount - c.freeSlots; ++i) effects3D[i].script = 42;
    settings.configFlags = c.configFlags;
    EXPECT_EQ(SpawnEffect3D(3, 1, MeshSphere3, &origin), nullptr);
    EXPECT_EQ(CountScript(1), c.started);
  }
}

TEST_F(Effects3DTest, EveryCallerCombinationFreesItsSlotsBySelf) {
  enum Form { Plain, Turned, Facing };
  struct Case {
    int script;
    Form form;
    int count;
    int mesh;
    Vec3 v;  // angles or direction
  };
  const float r = kRandomAngle;
  const Case cases[] = {
      {1, Plain, 1, 5, {}},          {2, Facing, 1, 5, {1, 0, 0}},   {3, Facing, 1, 5, {-1, 0, 0}},
      {4, Turned, 16, 5, {0, r, 0}}, {5, Turned, 16, 5, {0, r, 0}},  {6, Facing, 1, 0, {0, 1, 0}},
      {7, Turned, 8, 5, {0, r, 0}},  {8, Turned, 3, 2, {0, 0, r}},   {9, Facing, 1, 1, {1, 0, 0}},
      {10, Facing, 1, 1, {1, 0, 0}}, {11, Turned, 16, 5, {0, r, 0}}, {12, Facing, 1, 4, {1, 0, 0}},
      {13, Facing, 1, 2, {0, 0, r}}, {14, Plain, 1, 3, {}},          {15, Plain, 2, 3, {}},
      {17, Plain, 1, 0, {}},         {18, Turned, 12, 2, {0, 0, r}}, {19, Facing, 1, 1, {0, 1, 0}},
      {20, Facing, 1, 1, {0, 1, 0}}, {21, Plain, 32, 5, {}},         {22, Turned, 1, 0, {0, 1.5707964f, 0}},
      {23, Turned, 1, 7, {}},        {25, Turned, 1, 7, {0, 0, -0.7853982f}},
      {26, Turned, 1, 0, {0, 0, 1.0471976f}},                        {27, Plain, 1, 4, {}},
      {29, Turned, 1, 7, {}},        {31, Turned, 1, 7, {0, 0, -0.7853982f}},
      {32, Facing, 1, 4, {1, 0, 0}}, {33, Plain, 2, 4, {}},          {34, Turned, 12, 4, {0, r, 0}},
      {35, Turned, 8, 4, {0, r, 0}}, {36, Turned, 1, 8, {0, 3.1415927f, 0}},
      {39, Facing, 6, 2, {1, 0, 0}}, {40, Facing, 6, 2, {-1, 0, 0}}, {41, Facing, 4, 2, {0, 0, 1}},
      {42, Plain, 8, 6, {}},         {44, Plain, 1, 5, {}},          {47, Facing, 1, 0, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ClearEffects3D();
    currentAnimation = 1;
    Vec3 at{0, 1, 0};
    Effect3D* e = c.form == Plain    ? SpawnEffect3D(c.count, c.script, c.mesh, &at)
                  : c.form == Turned ? SpawnEffect3DTurned(c.count, c.script, c.mesh, &at, c.v)
                                     : SpawnEffect3DFacing(c.count, c.script, c.mesh, &at, c.v);
    ASSERT_NE(e, nullptr);
    e->stamp = 1;
    int frames = 0;
    auto live = [] {
      int n = 0;
      for (const Effect3D& x : effects3D) n += x.script != -1;
      return n;
    };
    for (; frames < 600 && live() > 0; ++frames) {
      if (frames == 30) currentAnimation = 2;  // the heroine moves on: wings end
      UpdateEffects3D();
    }
    EXPECT_EQ(live(), 0) << "still running after " << frames << " frames";
  }
}

TEST_F(Effects3DTest, DrawsGlowingInstancesInPassOneOnly) {
  Effect3D* e = SpawnEffect3D(1, 1, MeshSphere3, &origin);  // NoDepthTest, material mode 2
  ASSERT_NE(e, nullptr);
  device.ClearLog();
  EXPECT_FALSE(DrawEffect3D(e, 0));
  EXPECT_FALSE(DrawEffect3D(e, 2));
  EXPECT_TRUE(device.Draws().empty());
  EXPECT_TRUE(DrawEffect3D(e, 1));
  ASSERT_EQ(device.Draws().size(), 1u);
  const RecordedDraw& d = device.Draws()[0];
  EXPECT_EQ(d.State(gfx::RenderState::ZEnable), 0u);
  EXPECT_EQ(d.State(gfx::RenderState::ZWriteEnable), 0u);
  EXPECT_EQ(d.State(gfx::RenderState::CullMode), static_cast<uint32_t>(gfx::CullMode::None));
  EXPECT_FLOAT_EQ(d.world.m[0][0], e->world.m[0][0]);
  EXPECT_FLOAT_EQ(d.world.m[3][1], 1);
  EXPECT_FLOAT_EQ(d.material.diffuse.a, e->alpha);
  EXPECT_EQ(device.GetRenderState(gfx::RenderState::ZEnable), 1u);
  EXPECT_EQ(device.GetRenderState(gfx::RenderState::CullMode),
            static_cast<uint32_t>(gfx::CullMode::CounterClockwise));
  // The shared mesh keeps its own placement for the next spawn.
  EXPECT_FLOAT_EQ(effectMeshes[MeshSphere3]->world.m[3][1], 0);
}

}  // namespace
}  // namespace nimbrel
