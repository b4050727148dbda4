// Body separation: overlapping spheres pushed apart by half the overlap each,
// the tie rule for bodies at the same x, who takes part, the pair order against
// last update's centres, and the floor that no push goes below.
#include <gtest/gtest.h>

#include "enemy/separation.h"
#include "enemy_test_support.h"

namespace nimbrel {
namespace {

class EnemySeparationTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    Park(player.position, 100.0f);  // out of the way unless a case places her
  }
  // Places an enemy (or the heroine) the way its own update leaves it: world
  // translation = position.
  static void Park(Vec3& position, float x, float y = 0.0f) { position = Vec3{x, y, 0.0f}; SyncWorlds(); }
  static void SyncWorlds() {
    player.world.m[3][0] = player.position.x;
    player.world.m[3][1] = player.position.y;
    player.world.m[3][2] = player.position.z;
    for (Enemy& e : enemyPool) {
      e.world.m[3][0] = e.position.x;
      e.world.m[3][1] = e.position.y;
      e.world.m[3][2] = e.position.z;
    }
  }
};

TEST_F(EnemySeparationTest, OverlappingBodiesArePushedApartByHalfTheOverlapEach) {
  Enemy* a = Spawn(0.0f);
  Enemy* b = Spawn(0.8f);
  SeparateBodies();
  EXPECT_FLOAT_EQ(a->position.x, -0.1f);
  EXPECT_FLOAT_EQ(b->position.x, 0.9f);
  EXPECT_FLOAT_EQ(a->position.y, 0.0f);
  // Bodies that only touch stay where they are.
  Enemy* c = Spawn(5.0f);
  Enemy* d = Spawn(6.0f);
  SeparateBodies();
  EXPECT_FLOAT_EQ(c->position.x, 5.0f);
  EXPECT_FLOAT_EQ(d->position.x, 6.0f);
}

TEST_F(EnemySeparationTest, BodiesAtTheSameXAreNudgedApartFirst) {
  Enemy* a = Spawn(2.0f);
  Enemy* b = Spawn(2.0f);
  SeparateBodies();
  // 0.01 each, then half of 1 - 0.02 along x.
  EXPECT_FLOAT_EQ(a->position.x, 2.0f - 0.5f);
  EXPECT_FLOAT_EQ(b->position.x, 2.0f + 0.5f);
  // Same x, different heights: the nudge, then the push along the slanted line.
  ClearEnemies();
  a = Spawn(2.0f, 0.0f);
  b = Spawn(2.0f, 0.6f);
  SeparateBodies();
  EXPECT_LT(a->position.x, 2.0f - 0.01f);
  EXPECT_GT(b->position.x, 2.0f + 0.01f);
  EXPECT_GT(b->position.y, 0.6f);
  EXPECT_FLOAT_EQ(a->position.y, 0.0f);  // held at its floor
}

TEST_F(EnemySeparationTest, AnchoredDisarmedAndDeadBodiesTakeNoPart) {
  const struct {
    const char* name;
    void (*make)(Enemy* e);
  } cases[] = {
      {"anchored", [](Enemy* e) { e->flags |= EnemyAnchored; }},
      {"disarmed by its death", [](Enemy* e) { KillEnemy(e); }},
      {"excluded shape", [](Enemy* e) { e->bodyShape.flags |= HitShapeExcluded; }},
      {"not alive", [](Enemy* e) { e->flags &= ~EnemyAlive; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearEnemies();
    Enemy* a = Spawn(0.0f);
    Enemy* b = Spawn(0.5f);
    c.make(a);
    SeparateBodies();
    EXPECT_FLOAT_EQ(a->position.x, 0.0f);
    EXPECT_FLOAT_EQ(b->position.x, 0.5f);
  }
}

TEST_F(EnemySeparationTest, TheHeroineIsPushedLikeAnyBodyAndPushesFirst) {
  Park(player.position, 0.0f);
  Enemy* a = Spawn(0.6f);
  Enemy* b = Spawn(1.2f);
  SeparateBodies();
  // Heroine against a, then a against b, each from last update's centres:
  // a is pushed +0.2 by her and -0.2 by b.
  EXPECT_FLOAT_EQ(player.position.x, -0.2f);
  EXPECT_FLOAT_EQ(a->position.x, 0.6f);
  EXPECT_FLOAT_EQ(b->position.x, 1.4f);
}

TEST_F(EnemySeparationTest, NoPushGoesBelowTheFloor) {
  Enemy* low = Spawn(0.0f, 1.0f);
  low->groundY = 1.0f;
  Enemy* high = Spawn(0.3f, 1.6f);
  SeparateBodies();
  EXPECT_FLOAT_EQ(low->position.y, 1.0f);
  EXPECT_LT(low->position.x, 0.0f);
  EXPECT_GT(high->position.y, 1.6f);
}

}  // namespace
}  // namespace nimbrel
