// The enemy frame engine: standing and walking to the flower, eating it, the
// gathering of stragglers after time-up, falling and landing, the flying count
// that keeps a chain alive, and a flung enemy's own attack on the others.
#include <gtest/gtest.h>

#include "enemy_test_support.h"
#include "game/scoring.h"
#include "render/model.h"

namespace nimbrel {
namespace {

using EnemyEngineTest = EnemyTest;

TEST_F(EnemyEngineTest, SpawnedEnemyStandsThenWalksToTheFlowerAndEatsIt) {
  Enemy* e = Spawn(8.0f);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->move, EnemyStand);
  EXPECT_EQ(e->life, 20);
  EXPECT_EQ(e->bodyShape.flags, HitShapeInUse | HitShapeKindBody | HitShapeSphere);
  EXPECT_EQ(e->bodyShape.matrixA, &e->world);
  Run(120);
  EXPECT_EQ(e->move, EnemyStand);
  EXPECT_EQ(e->flags & EnemyFacesRight, 0u);  // turned toward the centre
  EXPECT_FLOAT_EQ(e->position.x, 8.0f);
  Run(1);
  EXPECT_EQ(e->move, EnemyWalk);
  int walked = 1;
  while (e->move == EnemyWalk && walked < 2000) {
    EnemiesUpdate();
    ++walked;
  }
  EXPECT_EQ(e->move, EnemyEat);
  EXPECT_EQ(walked, 750);
  EXPECT_NEAR(e->position.x, 0.5f, 1e-4f);
}

TEST_F(EnemyEngineTest, EatingDrainsTheFlowerByModeAndDifficultyAndAlwaysFillsTheGauge) {
  const struct {
    const char* name;
    bool endless;
    int32_t difficulty;
    bool invincible;
    int32_t drainPerFrame;
  } cases[] = {
      {"normal, difficulty 2", false, 2, false, 1},
      {"normal, difficulty 3", false, 3, false, 2},
      {"endless", true, 2, false, 2},
      {"invincible", false, 3, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearEnemies();
    PlayerInit();
    RunFlags = c.endless ? static_cast<uint32_t>(RunEndless) : 0u;
    settings.difficulty = c.difficulty;
    if (c.invincible) player.flags |= PlayerInvincible;
    gameState.flowerLife = 1000;
    Enemy* e = Spawn(0.2f);
    SetEnemyMove(e, EnemyEat);
    Run(10);
    EXPECT_EQ(e->move, EnemyEat);  // the shaking never counts as a fall
    EXPECT_EQ(gameState.flowerLife, 1000 - 10 * c.drainPerFrame);
    EXPECT_FLOAT_EQ(player.bomberGauge, 2.5f);
    EXPECT_NE(e->flags & EnemyAnchored, 0u);
  }
}

TEST_F(EnemyEngineTest, AfterTimeUpAStragglerIsBroughtInOnceAtMostOneEnemyShows) {
  const struct {
    const char* name;
    bool timeUp;
    int32_t shownBefore;
    float x;
    float xAfter;
    int32_t moveAfter;
  } cases[] = {
      // Brought to the edge, it starts walking in the same update.
      {"time up, none shown", true, 0, 12.0f, 7.99f, EnemyWalk},
      {"time up, one shown", true, 1, -12.0f, -7.99f, EnemyWalk},
      {"time up, two shown", true, 2, 12.0f, 12.0f, EnemyStand},
      {"time running", false, 0, 12.0f, 12.0f, EnemyStand},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearEnemies();
    gameState.flags = c.timeUp ? GameFlagTimeUp : 0;
    gameState.onScreenEnemies = c.shownBefore;
    Enemy* e = Spawn(c.x);
    EnemiesUpdate();
    EXPECT_FLOAT_EQ(e->position.x, c.xAfter);
    EXPECT_EQ(e->move, c.moveAfter);
  }
  // A brought-in enemy counts as shown, so that a second straggler waits.
  ClearEnemies();
  gameState.flags = GameFlagTimeUp;
  gameState.onScreenEnemies = 1;
  Enemy* a = Spawn(12.0f);
  Enemy* b = Spawn(-12.0f);
  EnemiesUpdate();
  EXPECT_FLOAT_EQ(a->position.x, 7.99f);
  EXPECT_FLOAT_EQ(b->position.x, -12.0f);
  EXPECT_GE(gameState.onScreenEnemies, 1);
}

TEST_F(EnemyEngineTest, OnScreenCountFollowsTheProjection) {
  Spawn(0.0f);
  Spawn(9.0f);    // 608: still on screen
  Spawn(-11.5f);  // -48: beyond the left margin
  Spawn(20.0f);
  EnemiesUpdate();
  EXPECT_EQ(gameState.onScreenEnemies, 2);
}

TEST_F(EnemyEngineTest, AnEnemyDroppedFromTheAirFallsAndStandsOnLanding) {
  Enemy* e = Spawn(5.0f, 7.0f);
  EnemiesUpdate();
  EXPECT_EQ(e->move, EnemyFall);
  int updates = 0;
  while (e->move == EnemyFall && updates < 200) {
    EnemiesUpdate();
    ++updates;
  }
  EXPECT_EQ(e->move, EnemyStand);
  EXPECT_FLOAT_EQ(e->position.y, 0.0f);
  EXPECT_FLOAT_EQ(e->velocityY, 0.0f);
  EXPECT_GT(updates, 30);  // about sqrt(2 * 7 / 0.0098) updates of free fall
}

// A floor square at height y spanning x0..x1 across the depth line.
void AddFloor(Model& m, float x0, float x1, float y) {
  const uint16_t base = static_cast<uint16_t>(m.positions.size());
  m.positions.insert(m.positions.end(), {{x0, y, -1}, {x0, y, 1}, {x1, y, 1}, {x1, y, -1}});
  for (uint16_t i : {0, 1, 2, 0, 2, 3}) m.indices.push_back(static_cast<uint16_t>(base + i));
}

TEST_F(EnemyEngineTest, GroundComesFromTheFloorAndAKnockedEnemyLiesBelowIt) {
  Model floor{};
  AddFloor(floor, -1.0f, 1.0f, 1.0f);
  AddFloor(floor, 2.0f, 3.0f, -0.5f);  // below 0: counts as 0
  stage.floorModel = &floor;
  const struct {
    const char* name;
    float x, y;
    int32_t set;
    float ground;
  } cases[] = {
      {"on the step", 0.0f, 3.0f, EnemyStand, 1.0f},
      {"over the dip", 2.5f, 3.0f, EnemyStand, 0.0f},
      {"off the floor", 5.0f, 3.0f, EnemyStand, 0.0f},
      // Knocked flat: the ray starts 0.7 higher, and the ground is 0.7 lower.
      {"knocked on the step", 0.0f, 0.5f, EnemyKnockedFlat, 0.3f},
      {"flung low ignores the floor", 0.0f, 3.0f, EnemyFlungBack, -0.7f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearEnemies();
    Enemy* e = Spawn(c.x, c.y);
    SetEnemyMove(e, c.set);
    EnemiesUpdate();
    EXPECT_FLOAT_EQ(e->groundY, c.ground);
  }
}

TEST_F(EnemyEngineTest, NoFlyingEnemyEndsTheChain) {
  gameState.chainCount = 3;
  Enemy* e = Spawn(0.0f, 3.0f);
  SetEnemyMove(e, EnemyFlungUp);
  EnemiesUpdate();
  EXPECT_EQ(gameState.chainCount, 3);
  SetEnemyMove(e, EnemyLaunched);  // airborne, but not flying
  EnemiesUpdate();
  EXPECT_EQ(gameState.chainCount, 0);
}

TEST_F(EnemyEngineTest, AFlungEnemyHitsEachOtherEnemyOnceAndCountsItsCombo) {
  Enemy* flier = Spawn(0.0f, 0.0f);
  Enemy* near = Spawn(0.5f, 0.0f);
  Enemy* knocked = Spawn(-0.5f, -0.7f);  // lying on the floor line
  Enemy* far = Spawn(6.0f, 0.0f);
  SetEnemyMove(knocked, EnemyKnockedFlat);  // knocked: flying enemies pass through it
  SetEnemyMove(flier, EnemyFlungBack);
  flier->combo = OpenCombo();
  flier->launchStamp = 77;
  EnemiesUpdate();
  EXPECT_EQ(flier->attack, &EnemyAttacks[0]);
  EXPECT_EQ(flier->attackShape.flags, HitShapeInUse | HitShapeKindAttack | HitShapeSphere);
  EXPECT_EQ(flier->hitList[SlotOf(near)], near);
  EXPECT_EQ(near->life, 0);
  EXPECT_EQ(near->launchStamp, 77);  // the hit carries the flier's stamp on
  EXPECT_EQ(knocked->life, 20);
  EXPECT_EQ(far->life, 20);
  EXPECT_EQ(flier->combo->hits, 1);
  // The counter over the flier: one digit and its frame, owned by its combo record.
  int counters = 0;
  for (const Effect2D& fx : effects2D) {
    if (fx.script >= 0 && (fx.script == 3 || fx.script == 4)) {
      EXPECT_EQ(fx.owner, static_cast<uint32_t>(flier->combo - player.combos + 1));
      ++counters;
    }
  }
  EXPECT_EQ(counters, 2);
  // Standing and touching on the next update: not hit again by the same arming.
  SetEnemyMove(near, EnemyStand);
  near->position = flier->position;
  near->world = flier->world;
  near->life = 20;
  EnemiesUpdate();
  EXPECT_EQ(near->life, 20);
  EXPECT_EQ(flier->combo->hits, 1);
}

TEST_F(EnemyEngineTest, AFlungEnemysAttackEndsOnTheUpdateAfterItsSetChanges) {
  Enemy* flier = Spawn(0.0f, 3.0f);
  SetEnemyMove(flier, EnemyFlungBack);
  Run(3);
  ASSERT_EQ(flier->attack, &EnemyAttacks[0]);
  // Landing (or a new hit) changes the set; the attack tests once more in the
  // next update and ends there.
  SetEnemyMove(flier, EnemyBounce);
  Enemy* late = Spawn(flier->position.x, flier->position.y);
  late->world = flier->world;
  EnemiesUpdate();
  EXPECT_EQ(flier->attack, nullptr);
  EXPECT_EQ(flier->attackShape.flags, 0u);
  EXPECT_LT(late->life, 20);
}

TEST_F(EnemyEngineTest, ADyingEnemyFadesOutAndIsRemovedAsAKill) {
  Enemy* e = Spawn(0.0f, -0.7f);  // lying where a knocked enemy lands
  KillEnemy(e);
  EXPECT_EQ(e->bodyShape.flags, 0u);
  Run(30);
  EXPECT_NE(e->flags & EnemyAlive, 0u);
  EXPECT_NEAR(e->fade, 0.0f, 1e-5f);
  EnemiesUpdate();
  EXPECT_EQ(e->flags & EnemyAlive, 0u);
  EXPECT_EQ(gameState.dayRecord.kills, 1);
  EXPECT_EQ(gameState.gameRecord.kills, 1);
}

}  // namespace
}  // namespace nimbrel
