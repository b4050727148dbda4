// The heroine's frame engine on the default controls: frame timing, cancels read
// from the frame current at each test, the bomber's threshold, the stage edge,
// attack arming and dropping, the control lock, gravity, landing and the ground.
#include <gtest/gtest.h>

#include <cstring>

#include "enemy/enemy.h"
#include "files/settings.h"
#include "game/game.h"
#include "game/hud.h"
#include "game/scoring.h"
#include "input/input.h"
#include "player/player.h"
#include "global_records.h"
#include "player/player_moves.h"
#include "render/model.h"
#include "stage/stage.h"

namespace nimbrel {
namespace {

class PlayerEngineTest : public GlobalRecordsTest {
 protected:
  void SetUp() override {
    std::memset(&inputState, 0, sizeof(inputState));
    ResetActionMap();
    gameState = GameState{};
    stage.floorModel = nullptr;
    PlayerInit();
  }
  void TearDown() override { PlayerFree(); }

  static void Hold(int slot) { inputState.codes[slot] = ButtonHeld; }
  static void Press(GameAction action) { inputState.codes[settings.buttonMap[action]] = ButtonPressed; }
  static void ReleaseAll() { std::memset(inputState.codes, 0, sizeof(inputState.codes)); }
  static void Run(int updates) {
    for (int i = 0; i < updates; ++i) PlayerUpdate();
  }
  // Updates the heroine until the frame index or the set changes; returns how
  // many updates the starting frame lasted.
  static int UpdatesInFrame() {
    const int move = player.move, index = player.frameIndex;
    for (int n = 0; n < 1000; ++n) {
      PlayerUpdate();
      if (player.move != move || player.frameIndex != index) return n;
    }
    return -1;
  }
};

TEST_F(PlayerEngineTest, StartsIdleAtTheOriginFacingLeft) {
  EXPECT_EQ(player.move, 1);
  EXPECT_EQ(player.frame, &PlayerMoves[16]);
  EXPECT_EQ(player.flags & PlayerFacingRight, 0u);
  EXPECT_EQ(player.bomberGauge, 0.0f);
  EXPECT_EQ(player.bodyShape.flags, HitShapeInUse | HitShapeKindBody | HitShapeSphere);
  EXPECT_EQ(player.bodyShape.matrixA, &player.world);
  EXPECT_FLOAT_EQ(player.bodyShape.pointA.y, 1.0f);
  EXPECT_FLOAT_EQ(player.bodyShape.radius, 0.5f);
}

TEST_F(PlayerEngineTest, AFrameLastsItsDurationPlusOneUpdates) {
  const struct {
    int set, frame, updates;
  } cases[] = {
      {6, 0, 1},  // duration 0
      {7, 0, 4},  // duration 3
      {7, 2, 8},  // duration 7
  };
  for (const auto& c : cases) {
    PlayerInit();
    SetMove(c.set);
    SetMoveFrame(c.frame);
    EXPECT_EQ(UpdatesInFrame(), c.updates) << "set " << c.set << " frame " << c.frame;
  }
}

TEST_F(PlayerEngineTest, AttackFromIdleByDirection) {
  const struct {
    const char* what;
    int held[2];
    bool facingRight;
    int move;
  } cases[] = {
      {"alone", {-1, -1}, false, 9},
      {"down", {SlotDown, -1}, false, 9},
      {"up", {SlotUp, -1}, false, 10},
      {"forward", {SlotLeft, -1}, false, 11},
      {"back", {SlotRight, -1}, false, 11},
      {"back, facing right", {SlotLeft, -1}, true, 11},
      // Up enters set 10 first; the side test then reads set 10's first frame,
      // which cancels into nothing.
      {"up and forward", {SlotUp, SlotLeft}, false, 10},
  };
  for (const auto& c : cases) {
    PlayerInit();
    if (c.facingRight) player.flags |= PlayerFacingRight;
    ReleaseAll();
    for (int slot : c.held)
      if (slot >= 0) Hold(slot);
    Press(ActionAttack);
    PlayerUpdate();
    EXPECT_EQ(player.move, c.move) << c.what;
  }
}

TEST_F(PlayerEngineTest, BomberNeedsAFullGauge) {
  const struct {
    float gauge;
    int move;
    float after;
  } cases[] = {
      {99.99f, 1, 99.99f},
      {100.0f, 8, 0.0f},
  };
  for (const auto& c : cases) {
    PlayerInit();
    player.bomberGauge = c.gauge;
    ReleaseAll();
    Press(ActionBomber);
    PlayerUpdate();
    EXPECT_EQ(player.move, c.move) << c.gauge;
    EXPECT_FLOAT_EQ(player.bomberGauge, c.after) << c.gauge;
  }
}

TEST_F(PlayerEngineTest, GaugeIsHeldWithinZeroAndHundred) {
  AddBomberGauge(150.0f);
  EXPECT_FLOAT_EQ(player.bomberGauge, 100.0f);
  AddBomberGauge(-0.25f);
  EXPECT_FLOAT_EQ(player.bomberGauge, 99.75f);
  AddBomberGauge(-1000.0f);
  EXPECT_FLOAT_EQ(player.bomberGauge, 0.0f);
}

TEST_F(PlayerEngineTest, WalkingStopsAtTheStageEdge) {
  player.position.x = -6.3f;
  Hold(SlotLeft);
  Run(20);
  EXPECT_EQ(player.move, 2);
  EXPECT_EQ(player.position.x, -6.5f);
  EXPECT_EQ(player.world.m[3][0], -6.5f);
  ReleaseAll();
  player.position.x = 6.45f;
  Hold(SlotRight);
  Run(3);
  EXPECT_EQ(player.position.x, 6.5f);
  EXPECT_NE(player.flags & PlayerFacingRight, 0u);
}

TEST_F(PlayerEngineTest, AttackWithActiveTimeSixIsTestedSevenTimes) {
  Press(ActionAttack);
  PlayerUpdate();  // set 9 frame 0
  ReleaseAll();
  ASSERT_EQ(player.move, 9);
  PlayerUpdate();
  PlayerUpdate();
  PlayerUpdate();  // frame 1 arms attack 0
  ASSERT_EQ(player.frameIndex, 1);
  ASSERT_EQ(player.attack, &PlayerAttacks[0]);
  ASSERT_EQ(PlayerAttacks[0].active, 6);
  EXPECT_EQ(player.attackShape.flags, HitShapeInUse | HitShapeKindAttack | HitShapeSphere);
  // Facing -x mirrors the sphere's offset.
  EXPECT_FLOAT_EQ(player.attackShape.pointA.x, -0.4f);
  int tests = 1;
  while (player.attack != nullptr) {
    PlayerUpdate();
    ++tests;
  }
  EXPECT_EQ(tests, 7);
  EXPECT_EQ(player.attackShape.flags, 0u);
  EXPECT_EQ(player.move, 9);  // the frames moved on inside the set
}

TEST_F(PlayerEngineTest, AnArmingHitsEachEnemyOnce) {
  ClearEnemies();
  // Two enemies inside the first strike's sphere (in front, facing -x), one behind
  // her out of reach, and one in reach but not alive.
  const Vec3 near1{-0.4f, 0.0f, 0.0f}, near2{-0.6f, 0.2f, 0.0f}, far{3.0f, 0.0f, 0.0f};
  Enemy* a = SpawnEnemy(0, &near1);
  Enemy* b = SpawnEnemy(0, &near2);
  Enemy* c = SpawnEnemy(0, &far);
  Enemy* dead = SpawnEnemy(0, &near1);
  ASSERT_TRUE(a && b && c && dead);
  dead->flags &= ~EnemyAlive;
  Press(ActionAttack);
  PlayerUpdate();
  ReleaseAll();
  Run(3);  // the arming update tests at once
  ASSERT_EQ(player.attack, &PlayerAttacks[0]);
  auto slot = [](const Enemy* e) { return e - enemyPool.data(); };
  EXPECT_EQ(player.hitList[slot(a)], a);
  EXPECT_EQ(player.hitList[slot(b)], b);
  EXPECT_EQ(player.hitList[slot(c)], nullptr);
  EXPECT_EQ(player.hitList[slot(dead)], nullptr);
  EXPECT_EQ(a->life, 20 - 10);
  EXPECT_EQ(c->life, 20);
  EXPECT_EQ(dead->life, 20);
  // Still touching while the attack lasts, but never hit twice by one arming.
  while (player.attack != nullptr) PlayerUpdate();
  EXPECT_EQ(a->life, 10);
  EXPECT_EQ(b->life, 10);
  ClearEnemies();
}

TEST_F(PlayerEngineTest, BomberBlastScoresEveryEnemyCaught) {
  ClearEnemies();
  const Vec3 at[3] = {{-5.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, {0.5f, 3.0f, 0.0f}};
  for (const Vec3& p : at) ASSERT_NE(SpawnEnemy(0, &p), nullptr);
  hud = Hud{};
  const int32_t before = gameState.gameRecord.score;
  player.position.y = 3.0f;  // hovering; touching the ground would end the bomber
  SetMove(8);
  SetMoveFrame(4);  // arms the blast
  PlayerUpdate();
  ASSERT_EQ(player.attack, &PlayerAttacks[4]);
  EXPECT_EQ(hud.noticeKind, NoticeMultiHit);
  EXPECT_EQ(hud.noticeValue, 3);
  EXPECT_GE(gameState.gameRecord.score - before, 3 * 2000);
  // The blast stays one more update and catches nobody new: no notice for 0.
  hud = Hud{};
  const int32_t afterFirst = gameState.gameRecord.score;
  PlayerUpdate();
  EXPECT_EQ(hud.noticeValue, 0);
  EXPECT_EQ(gameState.gameRecord.score, afterFirst);
  EXPECT_EQ(player.attack, nullptr);
  ClearEnemies();
}

TEST_F(PlayerEngineTest, FrameChangeKeepsTheAttackSetChangeDropsIt) {
  Press(ActionAttack);
  PlayerUpdate();
  ReleaseAll();
  Run(3);  // frame 1 arms attack 0
  ASSERT_NE(player.attack, nullptr);
  Run(2);  // frame 2 of the same set
  ASSERT_EQ(player.frameIndex, 2);
  EXPECT_EQ(player.attack, &PlayerAttacks[0]);
  // Up cancels into set 10, whose first frame arms nothing: the attack is gone
  // before that frame runs.
  Hold(SlotUp);
  Press(ActionAttack);
  PlayerUpdate();
  EXPECT_EQ(player.move, 10);
  EXPECT_EQ(player.attack, nullptr);
  EXPECT_EQ(player.attackShape.flags, 0u);
}

TEST_F(PlayerEngineTest, ControlLockReturnsAWalkerToIdleAndIgnoresButtons) {
  Hold(SlotRight);
  Run(3);
  ASSERT_EQ(player.move, 2);
  const float x = player.position.x;
  player.flags |= PlayerControlLocked;
  Press(ActionAttack);
  Press(ActionJump);
  player.bomberGauge = 100.0f;
  Press(ActionBomber);
  PlayerUpdate();
  EXPECT_EQ(player.move, 1);
  EXPECT_EQ(player.position.x, x);
  EXPECT_FLOAT_EQ(player.bomberGauge, 100.0f);
  inputState.codes[settings.buttonMap[ActionAttack]] = ButtonPressed;
  PlayerUpdate();
  EXPECT_EQ(player.move, 1);
}

TEST_F(PlayerEngineTest, WholeFirstStrikeEndsWhereItStarted) {
  player.position.x = 1.0f;
  Press(ActionAttack);
  PlayerUpdate();
  ReleaseAll();
  ASSERT_EQ(player.move, 9);
  float furthest = 1.0f;
  for (int n = 0; n < 100 && player.move == 9; ++n) {
    PlayerUpdate();
    if (player.position.x < furthest) furthest = player.position.x;
  }
  EXPECT_EQ(player.move, 1);
  EXPECT_NEAR(furthest, 0.45f, 1e-5f);  // facing -x: 0.1 + 0.1 + 0.35 forward
  EXPECT_NEAR(player.position.x, 1.0f, 1e-5f);
}

TEST_F(PlayerEngineTest, JumpsRiseFallAndLand) {
  Press(ActionJump);
  PlayerUpdate();
  ReleaseAll();
  EXPECT_EQ(player.move, 3);
  EXPECT_FLOAT_EQ(player.position.y, 0.15f);
  int updates = 0;
  while (player.move == 3 && updates < 200) {
    PlayerUpdate();
    ++updates;
  }
  EXPECT_EQ(player.move, 1);
  EXPECT_EQ(player.position.y, 0.0f);
  EXPECT_EQ(player.velocityY, 0.0f);
  // With down held on level ground the drop lands in the same update.
  Hold(SlotDown);
  Press(ActionJump);
  PlayerUpdate();
  ReleaseAll();
  EXPECT_EQ(player.move, 1);
  EXPECT_EQ(player.previousMove, 1);
  // In the air a second jump is the air jump; with down held it is refused.
  PlayerInit();
  Press(ActionJump);
  PlayerUpdate();
  ReleaseAll();
  Run(5);
  Hold(SlotDown);
  Press(ActionJump);
  PlayerUpdate();
  EXPECT_EQ(player.move, 3);
  ReleaseAll();
  Press(ActionJump);
  PlayerUpdate();
  EXPECT_EQ(player.move, 5);
  EXPECT_FLOAT_EQ(player.velocityY, 0.15f - 0.0098f);
}

TEST_F(PlayerEngineTest, GlideLoopsOnItsLastFrameAndLandsSliding) {
  player.position.y = 5.0f;
  SetMove(19);
  int loops = 0;
  int lastTime = 0;
  int updates = 0;
  while (player.move == 19 && updates < 500) {
    PlayerUpdate();
    ++updates;
    if (player.move != 19) break;
    EXPECT_LE(player.frameIndex, 4);
    if (player.frameIndex == 4 && player.frameTime < lastTime) ++loops;
    lastTime = player.frameIndex == 4 ? player.frameTime : 0;
  }
  EXPECT_GE(loops, 2);
  EXPECT_EQ(player.move, 7);
  EXPECT_EQ(player.position.y, 0.0f);
}

TEST_F(PlayerEngineTest, BomberFreezesEnemiesAndEndsByLanding) {
  player.bomberGauge = 100.0f;
  Press(ActionBomber);
  PlayerUpdate();
  ReleaseAll();
  ASSERT_EQ(player.move, 8);
  gameState.enemyFreeze = 0;
  PlayerUpdate();  // frame 1 freezes
  EXPECT_EQ(player.frameIndex, 1);
  EXPECT_EQ(gameState.enemyFreeze, 1);
  bool armed = false;
  int updates = 0;
  while (player.move == 8 && updates < 400) {
    PlayerUpdate();
    ++updates;
    if (player.attack == &PlayerAttacks[4]) armed = true;
  }
  EXPECT_TRUE(armed);
  EXPECT_EQ(player.move, 6);  // the last frame lands heavily
}

// A square of floor at height y spanning x0..x1 across the depth line z = 0.
void AddFloor(Model& m, float x0, float x1, float y) {
  const uint16_t base = static_cast<uint16_t>(m.positions.size());
  m.positions.insert(m.positions.end(), {{x0, y, -1}, {x0, y, 1}, {x1, y, 1}, {x1, y, -1}});
  for (uint16_t i : {0, 1, 2, 0, 2, 3}) m.indices.push_back(static_cast<uint16_t>(base + i));
}

TEST_F(PlayerEngineTest, GroundComesFromTheFloorModel) {
  Model floor{};
  AddFloor(floor, -1.0f, 1.0f, 1.0f);    // a raised step in the middle
  AddFloor(floor, 2.0f, 3.0f, -0.5f);    // a dip, counted as 0
  stage.floorModel = &floor;
  const struct {
    float x;
    float ground;
  } cases[] = {{0.0f, 1.0f}, {2.5f, 0.0f}, {5.0f, 0.0f}};
  for (const auto& c : cases) {
    PlayerInit();
    player.position = Vec3{c.x, 3.0f, 0.0f};
    SetMove(4);
    PlayerUpdate();
    EXPECT_FLOAT_EQ(player.groundY, c.ground) << c.x;
  }
  // Standing on the step and walking off it starts a fall.
  PlayerInit();
  player.position = Vec3{0.9f, 1.0f, 0.0f};
  player.flags |= PlayerFacingRight;
  PlayerUpdate();
  EXPECT_EQ(player.move, 1);
  EXPECT_FLOAT_EQ(player.position.y, 1.0f);
  Hold(SlotRight);
  int updates = 0;
  while (player.move != 4 && updates < 20) {
    PlayerUpdate();
    ++updates;
  }
  EXPECT_EQ(player.move, 4);
  EXPECT_GT(player.position.x, 1.0f);
  // Jump with down on the step: the drop's first frame takes her below the step's
  // surface before the ground is measured, so she falls through to the floor.
  PlayerInit();
  player.position = Vec3{0.0f, 1.0f, 0.0f};
  PlayerUpdate();
  Hold(SlotDown);
  Press(ActionJump);
  PlayerUpdate();
  ReleaseAll();
  EXPECT_EQ(player.move, 4);
  EXPECT_FLOAT_EQ(player.groundY, 0.0f);
  EXPECT_FLOAT_EQ(player.position.y, 0.95f);
  Run(60);
  EXPECT_EQ(player.move, 1);
  EXPECT_EQ(player.position.y, 0.0f);
}

}  // namespace
}  // namespace nimbrel
