// Hit resolution: damage and the defeat points paid once, the reaction chosen by
// the attack and the enemy's state, facing, the combo a flinging hit opens, the
// chain a cascade counts by its stamp, and the hit pause.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "enemy_test_support.h"
#include "game/scoring.h"
#include "player/player_moves.h"

namespace nimbrel {
namespace {

class EnemyHitTest : public EnemyTest {
 protected:
  // The heroine's attack sphere placed at `at`, as her engine arms it.
  HitShape AttackAt(const AttackDef& attack, float x) {
    MatrixIdentity(&attackWorld_);
    attackWorld_.m[3][0] = x;
    HitShape shape{};
    shape.flags = HitShapeInUse | HitShapeKindAttack | HitShapeSphere;
    shape.matrixA = &attackWorld_;
    shape.pointA = attack.offset;
    shape.radius = attack.radius;
    return shape;
  }
  void Hit(Enemy* e, const AttackDef& attack, float fromX, int32_t stamp) {
    HitShape shape = AttackAt(attack, fromX);
    HitEnemy(e, &attack, &shape, &e->bodyShape, attack.damage, stamp);
  }
  // Lets an enemy run until it stands again or leaves the pool; the sets it went
  // through are returned in order.
  static std::vector<int32_t> RunUntilStandingOrGone(Enemy* e) {
    std::vector<int32_t> sets{e->move};
    for (int i = 0; i < 2000 && (e->flags & EnemyAlive) && e->move != EnemyStand; ++i) {
      EnemiesUpdate();
      if ((e->flags & EnemyAlive) && e->move != sets.back()) sets.push_back(e->move);
    }
    return sets;
  }

 private:
  Matrix attackWorld_{};
};

TEST_F(EnemyHitTest, TwoFirstStrikesKnockBackTwiceAndTheEnemyDiesWhenItLandsFlat) {
  const AttackDef& strike = PlayerAttacks[0];  // 10 damage, knocks back
  Enemy* e = Spawn(1.0f);
  Hit(e, strike, 0.0f, 1);
  EXPECT_EQ(e->move, EnemyKnockedBack);
  EXPECT_EQ(e->life, 10);
  EXPECT_EQ(gameState.gameRecord.score, 0);
  // Rising from below the floor line, it spends one update falling onto the floor.
  EXPECT_EQ(RunUntilStandingOrGone(e),
            (std::vector<int32_t>{EnemyKnockedBack, EnemyBounce, EnemyKnockedFlat, EnemyFall, EnemyStand}));

  Hit(e, strike, 0.0f, 2);
  EXPECT_EQ(e->move, EnemyKnockedBack);
  EXPECT_EQ(e->life, 0);
  EXPECT_NE(e->flags & EnemyDefeated, 0u);
  EXPECT_EQ(gameState.gameRecord.score, 300);
  EXPECT_EQ(gameState.dayRecord.score, 300);
  // Set 6 would land into set 5; with no life left the enemy dies instead.
  EXPECT_EQ(RunUntilStandingOrGone(e), (std::vector<int32_t>{EnemyKnockedBack, EnemyBounce, EnemyDying}));
  EXPECT_EQ(e->flags & EnemyAlive, 0u);
  EXPECT_EQ(gameState.gameRecord.kills, 1);

  // A spent enemy hit again pays nothing more.
  Enemy* spent = Spawn(1.0f);
  spent->life = 0;
  spent->flags |= EnemyDefeated;
  Hit(spent, strike, 0.0f, 3);
  EXPECT_EQ(gameState.gameRecord.score, 300);
}

TEST_F(EnemyHitTest, ReactionByAttackFlagsAndTheEnemysState) {
  const struct {
    const char* name;
    int32_t attackFlags;
    bool airborne;
    int32_t lifeBefore;
    int32_t reaction;
  } cases[] = {
      {"no reaction bit, life left: flinch", 0x0, false, 20, EnemyFlinch},
      {"no reaction bit, life gone: knocked back", 0x0, false, 10, EnemyKnockedBack},
      {"no reaction bit, airborne", 0x0, true, 20, EnemyFlungBack},
      {"knock back", 0x1, false, 20, EnemyKnockedBack},
      {"knock back, airborne", 0x1, true, 20, EnemyFlungBack},
      {"fling", 0x2, false, 20, EnemyFlungBack},
      {"launch", 0x4, false, 20, EnemyLaunched},
      {"launch, airborne", 0x4, true, 20, EnemyLaunched},
      {"fling low", 0x8, true, 20, EnemyFlungLow},
      {"fling down", 0x10, false, 20, EnemyFlungDown},
      {"fling up", 0x20, false, 20, EnemyFlungUp},
      // The first matching row decides: knock back before fling low.
      {"knock back and fling low", 0x9, false, 20, EnemyKnockedBack},
      {"fling low before launch", 0xC, false, 20, EnemyFlungLow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearEnemies();
    Enemy* e = Spawn(1.0f);
    if (c.airborne) SetEnemyMove(e, EnemyFall);
    e->life = c.lifeBefore;
    AttackDef attack = PlayerAttacks[0];
    attack.flags = c.attackFlags;
    attack.damage = 10;
    Hit(e, attack, 0.0f, 1);
    EXPECT_EQ(e->move, c.reaction);
  }
}

TEST_F(EnemyHitTest, FacingTurnsTowardTheAttackerOrByTheHeroine) {
  const struct {
    const char* name;
    int32_t attackFlags;
    bool heroineRight;
    float attackerX;
    bool facesRight;
  } cases[] = {
      {"attacker on the left", 0x1, false, 0.0f, false},
      {"attacker on the right", 0x1, false, 2.0f, true},
      {"same x counts as the right", 0x1, false, 1.0f, true},
      {"turned about", 0x41, false, 2.0f, false},
      {"by the heroine facing -x", 0x81, false, 0.0f, true},
      {"by the heroine facing +x", 0x81, true, 0.0f, false},
      {"by the heroine, turned about", 0xC1, true, 0.0f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearEnemies();
    player.flags = c.heroineRight ? PlayerFacingRight : 0u;
    Enemy* e = Spawn(1.0f);
    AttackDef attack = PlayerAttacks[0];
    attack.offset = Vec3{0, 1, 0};
    attack.flags = c.attackFlags;
    Hit(e, attack, c.attackerX, 1);
    EXPECT_EQ((e->flags & EnemyFacesRight) != 0, c.facesRight);
  }
}

TEST_F(EnemyHitTest, AFlingingHitOpensAComboButAHitInTheSameSetDoesNot) {
  const AttackDef& fling = PlayerAttacks[8];  // reaction 11, which opens a combo
  Enemy* e = Spawn(1.0f);
  Hit(e, fling, 0.0f, 5);
  ASSERT_NE(e->combo, nullptr);
  EXPECT_EQ(e->combo, &player.combos[0]);
  EXPECT_EQ(e->launchStamp, 5);
  EnemiesUpdate();
  e->combo->hits = 3;
  // Already in set 11: the set runs on, and no combo is opened or replaced.
  ComboRecord* before = e->combo;
  const int32_t frameTime = e->frameTime;
  Hit(e, fling, 0.0f, 6);
  EXPECT_EQ(e->move, EnemyFlungBack);
  EXPECT_EQ(e->frameTime, frameTime);
  EXPECT_EQ(e->combo, before);
  EXPECT_EQ(player.combos[1].flags, 0u);
  // Flung into another opening set, the combo is carried on in a fresh record
  // without being paid.
  Hit(e, PlayerAttacks[3], 0.0f, 7);  // fling low: set 12
  EXPECT_EQ(e->move, EnemyFlungLow);
  ASSERT_NE(e->combo, nullptr);
  EXPECT_EQ(e->combo->hits, 3);
  EXPECT_EQ(gameState.gameRecord.maxCombo, 0);
}

TEST_F(EnemyHitTest, ACascadeFromOneHeroineHitIsOneChain) {
  const AttackDef& carried = EnemyAttacks[0];  // a flung enemy's attack: counts for the chain
  // Enemies hit in the air by flung enemies are flung in turn, and each is counted.
  Enemy* first = Spawn(1.0f, 3.0f);
  Enemy* second = Spawn(2.0f, 3.0f);
  Enemy* later = Spawn(3.0f, 3.0f);
  for (Enemy* e : {first, second, later}) SetEnemyMove(e, EnemyFall);
  Hit(first, carried, 0.0f, 100);   // stamp of the heroine's hit that began it
  Hit(second, carried, 1.0f, 100);  // passed on by the enemy it flung
  EXPECT_EQ(gameState.chainCount, 2);
  EXPECT_EQ(gameState.chainStamp, 100);
  EXPECT_EQ(gameState.gameRecord.maxChain, 2);
  EXPECT_EQ(second->launchStamp, 100);
  Hit(later, carried, 2.0f, 160);  // a later heroine hit starts a new chain
  EXPECT_EQ(gameState.chainCount, 1);
  EXPECT_EQ(gameState.chainStamp, 160);
  // 5000 and 8000 for the first chain, 5000 for the new one, and three defeats.
  EXPECT_EQ(gameState.gameRecord.score, 5000 + 8000 + 5000 + 3 * 300);

  // Knocked back on the ground (no combo-opening set): nothing is counted.
  Enemy* grounded = Spawn(4.0f);
  Hit(grounded, carried, 3.0f, 160);
  EXPECT_EQ(grounded->move, EnemyKnockedBack);
  EXPECT_EQ(gameState.chainCount, 1);
}

TEST_F(EnemyHitTest, HitPauseSoundAndEffectsFollowTheAttack) {
  Enemy* e = Spawn(1.0f);
  Hit(e, PlayerAttacks[10], 0.0f, 1);  // hit pause, hit effect 6
  EXPECT_EQ(gameState.hitStop, 8);
  int sparks = 0;
  for (const Effect3D& fx : effects3D) sparks += fx.script >= 0 ? 1 : 0;
  EXPECT_GE(sparks, 1 + 1 + 1 + 1 + 16 + 8);

  gameState.hitStop = 0;
  ClearEnemies();
  e = Spawn(1.0f);
  Hit(e, PlayerAttacks[0], 0.0f, 1);
  EXPECT_EQ(gameState.hitStop, 0);

  // Hit effect 2 (a flung enemy's attack) adds a ring and one trail; 4 adds
  // a ring and two trails.
  ClearPolyEffects();
  Hit(Spawn(2.0f), EnemyAttacks[0], 1.0f, 1);
  Hit(Spawn(3.0f), PlayerAttacks[7], 2.0f, 1);
  int rings = 0, trails = 0;
  for (const RingEffect& r : ringEffects) rings += r.state != PolyFree ? 1 : 0;
  for (const TrailEffect& t : trailEffects) trails += t.state != PolyFree ? 1 : 0;
  EXPECT_EQ(rings, 2);
  EXPECT_EQ(trails, 3);
  // Hit effect 4: one tail colour for both arms and the ring's inner edge, the
  // arms half a turn apart.
  EXPECT_EQ(trailEffects[1].tailColor, trailEffects[2].tailColor);
  EXPECT_EQ(ringEffects[1].innerColor, trailEffects[1].tailColor);
  EXPECT_NEAR(std::fmod(trailEffects[2].angle - trailEffects[1].angle + 360.0f, 360.0f), 180.0f, 1e-3f);
}

// Debris scripts are strewn about the vertical axis (each piece at its own random
// turn); spark scripts are turned to the hit direction, so a hit from the other
// side turns them the other way.
TEST_F(EnemyHitTest, HitDebrisIsStrewnAndSparksFaceTheHitDirection) {
  const struct {
    const char* name;
    const AttackDef* attack;
    std::vector<int> strewn, facing;
  } cases[] = {
      {"hit effect 0", &PlayerAttacks[0], {4}, {2}},
      {"hit effect 1", &PlayerAttacks[3], {11}, {9, 10, 12}},
      {"hit effect 2", &EnemyAttacks[0], {5}, {}},
      {"hit effect 3", &EnemyAttacks[1], {7}, {}},
      {"hit effect 4", &PlayerAttacks[7], {34}, {32, 12}},
      {"hit effect 5", &PlayerAttacks[8], {34}, {32}},
      {"hit effect 6", &PlayerAttacks[10], {4}, {9, 10, 47}},
  };
  // The turned axes of every live instance of a script, in slot order.
  using Axes = std::array<float, 9>;
  auto axes = [](int script) {
    std::vector<Axes> out;
    for (const Effect3D& fx : effects3D) {
      if (fx.script != script) continue;
      Axes a{};
      for (int i = 0; i < 9; ++i) a[static_cast<size_t>(i)] = fx.world.m[i / 3][i % 3];
      out.push_back(a);
    }
    return out;
  };
  auto apart = [](const Axes& a, const Axes& b) {
    float sum = 0.0f;
    for (size_t i = 0; i < a.size(); ++i) sum += std::fabs(a[i] - b[i]);
    return sum > 1e-3f;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<Axes>> fromLeft;
    for (float attackerX : {0.0f, 2.0f}) {
      ClearEffects3D();
      ClearEnemies();
      Hit(Spawn(1.0f), *c.attack, attackerX, 1);
      for (int script : c.strewn) {
        const std::vector<Axes> pieces = axes(script);
        ASSERT_GE(pieces.size(), 2u) << "script " << script;
        bool turnedApart = false;
        for (const Axes& piece : pieces) turnedApart = turnedApart || apart(piece, pieces[0]);
        EXPECT_TRUE(turnedApart) << "script " << script;
      }
      for (size_t i = 0; i < c.facing.size(); ++i) {
        const std::vector<Axes> sparks = axes(c.facing[i]);
        ASSERT_FALSE(sparks.empty()) << "script " << c.facing[i];
        if (attackerX == 0.0f) {
          fromLeft.push_back(sparks);
        } else {
          EXPECT_TRUE(apart(sparks[0], fromLeft[i][0])) << "script " << c.facing[i];
        }
      }
    }
  }
}

TEST_F(EnemyHitTest, AnExplodingEnemysBlastTakesTheDiscOnlyWithFrameCopies) {
  for (bool copies : {true, false}) {
    SCOPED_TRACE(copies ? "frame copies on" : "frame copies off");
    ClearPolyEffects();
    settings.configFlags = copies ? 0u : static_cast<uint32_t>(FlagNoFrameBuffer);
    const Vec3 at{1.0f, 0.0f, 0.0f};
    StartEnemyEffect(0, &at);
    int rings = 0, discs = 0, trails = 0;
    for (const RingEffect& r : ringEffects) rings += r.state != PolyFree ? 1 : 0;
    for (const DiscEffect& d : discEffects) discs += d.state != PolyFree ? 1 : 0;
    for (const TrailEffect& t : trailEffects) trails += t.state != PolyFree ? 1 : 0;
    EXPECT_EQ(discs, copies ? 1 : 0);
    EXPECT_EQ(rings, 3);
    EXPECT_EQ(trails, 5);
    EXPECT_FLOAT_EQ(ringEffects[0].position.y, 1.0f);  // at the enemy's middle
  }
}

}  // namespace
}  // namespace nimbrel
