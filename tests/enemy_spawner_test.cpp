// The spawner: level and type by mode, day and difficulty, the caps on the live
// count, the intervals by night and crowd, and the spawn places with exactly the
// random draws their table calls for.
#include <gtest/gtest.h>

#include "enemy_test_support.h"

namespace nimbrel {
namespace {

using EnemySpawnerTest = EnemyTest;

int AliveCount() {
  int n = 0;
  for (const Enemy& e : enemyPool) n += (e.flags & EnemyAlive) ? 1 : 0;
  return n;
}

TEST_F(EnemySpawnerTest, LevelAndTypeByModeDayAndDifficulty) {
  const struct {
    bool endless;
    int32_t day, difficulty;
    int32_t level, type;
  } cases[] = {
      {false, 0, 2, 0, 2}, {false, 3, 2, 3, 2}, {false, 2, 3, 2, 3},
      {false, 1, 5, 1, 2},  // a code the play rules do not know plays as 2
      {false, 3, 4, 3, 4},  // a stored 4 plays by the type-4 tables
      {true, 0, 2, 3, 3},   {true, 3, 3, 3, 3},   {true, 4, 2, 4, 3},  {true, 13, 2, 5, 3},
      {true, 14, 2, 6, 3},  {true, 19, 2, 7, 3},  {true, 28, 2, 7, 3}, {true, 29, 2, 8, 3},
      {true, 48, 2, 8, 3},  {true, 49, 2, 9, 4},  {true, 98, 2, 9, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.endless ? "endless" : "normal") << " day " << c.day << " difficulty "
                                      << c.difficulty);
    RunFlags = c.endless ? static_cast<uint32_t>(RunEndless) : 0u;
    gameState.day = c.day;
    settings.difficulty = c.difficulty;
    EXPECT_EQ(SpawnLevel(), c.level);
    EXPECT_EQ(SpawnType(), c.type);
  }
}

TEST_F(EnemySpawnerTest, IntervalShrinksWithFewerEnemiesAndAtNight) {
  const struct {
    int32_t level, type, alive;
    bool night;
    int32_t interval;
  } cases[] = {
      {0, 3, 0, true, 10},    // 90 - 80
      {0, 3, 40, true, 90},   // a crowd of 40 at night: the base
      {0, 3, 20, true, 50},   // 90 - trunc(80 * 0.5)
      {0, 3, 20, false, 90},  // by day a crowd of 20 already reaches the base
      {0, 2, 10, false, 73},  // 90 - trunc(35 * 0.5)
      {3, 2, 0, true, 30},    {3, 4, 0, true, 5},  {9, 4, 0, false, 15}, {8, 3, 0, true, 5},
      {7, 3, 4, true, 3},     // 15 - trunc(14 * 0.9)
      {0, 2, 12, false, 76},  // 90 - 35 * 0.4 exactly: no frame lost to rounding
      {3, 3, 13, true, 18},   // 45 - 40 * 0.675
      {2, 3, 9, false, 49},   // 60 - trunc(20 * 0.55)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << " type " << c.type << " alive " << c.alive
                                      << (c.night ? " night" : " day"));
    EXPECT_EQ(SpawnInterval(c.level, c.type, c.alive, c.night), c.interval);
  }
}

TEST_F(EnemySpawnerTest, CapsByLevelAndType) {
  const struct {
    int32_t level, type, cap;
  } cases[] = {{0, 2, 16}, {0, 3, 24}, {1, 4, 32}, {2, 2, 32}, {2, 3, 40}, {3, 2, 40}, {5, 3, 50}, {9, 4, 60}};
  for (const auto& c : cases) EXPECT_EQ(SpawnCap(c.level, c.type), c.cap) << c.level << "/" << c.type;
}

TEST_F(EnemySpawnerTest, AFullFieldSpawnsNothingAndStillWaitsAFullInterval) {
  gameState.day = 3;  // day 4 of a normal game, difficulty 2: cap 40
  settings.difficulty = 2;
  gameState.liveEnemies = 40;
  const uint32_t before = RandomState();
  SpawnTick();
  EXPECT_EQ(AliveCount(), 0);
  EXPECT_EQ(RandomState(), before);  // no place is drawn
  EXPECT_EQ(gameState.spawnCountdown, 60 - 1);
  for (int i = 0; i < 59; ++i) SpawnTick();
  EXPECT_EQ(gameState.spawnCountdown, 0);
  // Once there is room, the next try spawns at once.
  gameState.liveEnemies = 39;
  SpawnTick();
  EXPECT_EQ(AliveCount(), 1);
  EXPECT_EQ(gameState.spawnCountdown, 60 - 1);
}

TEST_F(EnemySpawnerTest, OneEnemyEveryInterval) {
  settings.difficulty = 3;
  gameState.flags = GameFlagNight;
  for (int i = 0; i < 30; ++i) SpawnTick();  // interval 10 on level 0, type 3, at night
  EXPECT_EQ(AliveCount(), 3);
}

// Where a place table gives a range of x, one float follows the integer draw;
// otherwise the integer is the only draw.
TEST_F(EnemySpawnerTest, PlacesDrawOneIntegerAndAFloatOnlyForARange) {
  struct Place {
    int32_t upTo;  // r <= upTo
    float x0, x1, y;
  };
  const struct {
    const char* name;
    int32_t day;
    bool endless, night;
    int32_t n;
    std::vector<Place> places;
  } cases[] = {
      {"level 0 by day", 0, false, false, 300, {{149, 8, 8, 0}, {299, -8, -8, 0}}},
      {"level 0 at night", 0, false, true, 400, {{100, -8, -8, 0}, {200, 8, 8, 0}, {300, -6, -3, 7}, {399, 3, 6, 7}}},
      {"level 1 by day", 1, false, false, 400, {{100, -8, -8, 0}, {200, 8, 8, 0}, {300, -5, -5, 7}, {399, 5, 5, 7}}},
      {"level 1 at night", 1, false, true, 400, {{100, -8, -8, 0}, {200, 8, 8, 0}, {300, -6, -2, 7}, {399, 2, 6, 7}}},
      {"level 2", 2, false, true, 600,
       {{100, -8, -8, 0}, {200, 8, 8, 0}, {300, -5, -5, 7}, {400, 5, 5, 7}, {500, -4, -4, 7}, {599, 4, 4, 7}}},
      {"level 3 and above", 20, true, true, 800,
       {{150, -8, -8, 0}, {300, 8, 8, 0}, {400, -5, -5, 7}, {500, 5, 5, 7}, {560, -4, -4, 7}, {620, 4, 4, 7},
        {660, -2.2f, -2.2f, 8}, {799, 2.2f, 2.2f, 8}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunFlags = c.endless ? static_cast<uint32_t>(RunEndless) : 0u;
    gameState.day = c.day;
    gameState.flags = c.night ? GameFlagNight : 0;
    bool sawRange = false, sawFixed = false;
    for (uint32_t k = 1; k <= 60; ++k) {
      const uint32_t seed = k * 2654435761u;  // spread: the first draw after a small seed is small
      ClearEnemies();
      gameState.spawnCountdown = 0;
      gameState.liveEnemies = 0;
      // What the table calls for, drawn from a generator in the same state.
      SeedRandom(seed);
      const int32_t r = RandomInt(0, c.n);
      const Place* place = nullptr;
      for (const Place& p : c.places) {
        if (r <= p.upTo) {
          place = &p;
          break;
        }
      }
      ASSERT_NE(place, nullptr);
      float x = place->x0;
      if (place->x0 != place->x1) {
        x = RandomFloat(place->x0, place->x1);
        sawRange = true;
      } else {
        sawFixed = true;
      }
      const uint32_t expectedState = RandomState();

      SeedRandom(seed);
      SpawnTick();
      EXPECT_EQ(RandomState(), expectedState) << "seed " << seed << ", r " << r;
      ASSERT_NE(enemyPool[0].flags & EnemyAlive, 0u);
      EXPECT_FLOAT_EQ(enemyPool[0].position.x, x);
      EXPECT_FLOAT_EQ(enemyPool[0].position.y, place->y);
      EXPECT_GE(enemyPool[0].position.x, std::min(place->x0, place->x1));
    }
    EXPECT_TRUE(sawFixed);
    EXPECT_EQ(sawRange, c.night && c.day < 2);
  }
}

}  // namespace
}  // namespace nimbrel
