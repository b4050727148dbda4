// Points: chains, combos, the score limit and the end-of-day tally.
#include <gtest/gtest.h>

#include "effects/effect2d.h"
#include "files/settings.h"
#include "game/game.h"
#include "game/hud.h"
#include "game/scoring.h"
#include "global_records.h"
#include "player/player.h"

namespace nimbrel {
namespace {

// Calls the scoring functions directly on freshly reset globals and needs no running game or
// render device. Points go into two records at once, one for the whole game and one for the day,
// and several tests check both because their limits differ. Chains and combos also leave notices
// in the HUD state and captions among the 2D effects, which the tests read back.
class GameScoringTest : public GlobalRecordsTest {
 protected:
  void SetUp() override {
    SetDefaultSettings(settings);
    gameState = GameState{};
    player = Player{};
    hud = Hud{};
    RunFlags = 0;
    ClearEffects2D();
  }
  static int CountCaptions(int16_t script) {
    int n = 0;
    for (const Effect2D& e : effects2D) n += e.script == script;
    return n;
  }
};

TEST_F(GameScoringTest, ChainStepsRiseToTwentyFiveThousand) {
  for (int i = 0; i < 5; ++i) CountChain();
  // The steps are 5000, 8000, 12000, 18000 and 25000, together 68000. Later links stay at 25000,
  // so seven make 68000 + 50000 = 118000.
  EXPECT_EQ(gameState.gameRecord.score, 68000);
  EXPECT_EQ(gameState.dayRecord.score, 68000);
  EXPECT_EQ(ChainTotal(5), 68000);
  EXPECT_EQ(gameState.gameRecord.maxChain, 5);

  const int32_t totals[][2] = {{0, 0}, {1, 5000}, {2, 13000}, {3, 25000}, {4, 43000}, {7, 118000}};
  for (const auto& t : totals) EXPECT_EQ(ChainTotal(t[0]), t[1]) << t[0];

  // A new chain starts over at 5000 but keeps the best count.
  gameState.chainCount = 0;
  CountChain();
  EXPECT_EQ(gameState.gameRecord.score, 73000);
  EXPECT_EQ(gameState.gameRecord.maxChain, 5);
}

TEST_F(GameScoringTest, CombosOpenInOrderAndPayOnceWhenClosed) {
  ComboRecord* first = OpenCombo();
  ASSERT_EQ(first, &player.combos[0]);
  ComboRecord* second = OpenCombo();
  EXPECT_EQ(second, &player.combos[1]);
  first->hits = 4;
  CloseCombo(first);
  CloseCombo(first);  // already closed: nothing more
  EXPECT_EQ(gameState.gameRecord.score, 4 * 1200);
  EXPECT_EQ(gameState.dayRecord.maxCombo, 4);
  EXPECT_EQ(hud.noticeValue, 4);
  EXPECT_EQ(hud.noticeTimer, 120);
  EXPECT_EQ(hud.noticeKind, NoticeCombo);
  EXPECT_EQ(OpenCombo(), first);  // the freed record is reused first

  // A combo without hits pays nothing and shows nothing; a smaller one keeps the best.
  hud = Hud{};
  CloseCombo(second);
  EXPECT_EQ(gameState.gameRecord.score, 4 * 1200);
  EXPECT_EQ(hud.noticeTimer, 0);
  CloseCombo(nullptr);

  // More calls than there are free records, since the first is open again; the surplus ones find
  // nothing, and the call below must get null.
  for (int i = 0; i < kPlayerComboCount; ++i) OpenCombo();
  EXPECT_EQ(OpenCombo(), nullptr);
  player.combos[7].hits = 2;
  CloseAllCombos();
  // Only the two new hits are paid. The reused first record must have lost its old 4 hits on
  // opening, or they would be paid a second time.
  EXPECT_EQ(gameState.gameRecord.score, 4 * 1200 + 2 * 1200);
  EXPECT_EQ(gameState.gameRecord.maxCombo, 4);
  for (const ComboRecord& c : player.combos) EXPECT_EQ(c.flags & ComboOpen, 0u);
}

TEST_F(GameScoringTest, ScoreIsHeldToTheLimitButTheDayBonusIsNot) {
  gameState.gameRecord.score = 999999000;
  AddScore(5000);
  // Only 999 points fit under the limit, while the day record takes the full 5000.
  EXPECT_EQ(gameState.gameRecord.score, 999999999);
  EXPECT_EQ(gameState.dayRecord.score, 5000);
  AddScore(-20000);
  // 5000 - 20000 would be negative; the day score stops at 0.
  EXPECT_EQ(gameState.dayRecord.score, 0);

  gameState.gameRecord.score = 999999999;
  gameState.flowerLife = gameState.lifeAtDayStart = 1000;
  ScoreDayEnd();
  // Life equal to the day's start earns 200000 on top of 50 a point, which takes the total to
  // 1000249999, past the limit of AddScore.
  EXPECT_EQ(gameState.gameRecord.score, 999999999 + 1000 * 50 + 200000);
}

TEST_F(GameScoringTest, DayEndTallyByDifficultyWithTheNoDamageBonus) {
  struct Case {
    const char* name;
    bool endless;
    int32_t difficulty;
    int32_t kills, maxCombo, life, lifeAtStart;
    int32_t bonus;
  };
  // On normal a kill gives 600, the best combo 5000 a hit and each life point 50; endless pays
  // 1200, 5000 and 100. A single lost point already costs the 200000.
  const Case cases[] = {
      {"intense, damaged", false, 3, 10, 3, 1000, 1400, 174000},
      {"intense, untouched", false, 3, 10, 3, 1000, 1000, 374000},
      {"normal, one point lost", false, 2, 0, 0, 999, 1000, 999 * 50},
      {"normal, untouched", false, 2, 2, 1, 1000, 1000, 1200 + 5000 + 50000 + 200000},
      {"endless", true, 2, 5, 2, 3000, 2000, 6000 + 10000 + 300000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gameState = GameState{};
    RunFlags = c.endless ? static_cast<uint32_t>(RunEndless) : 0u;
    settings.difficulty = c.difficulty;
    gameState.dayRecord.kills = c.kills;
    gameState.dayRecord.maxCombo = c.maxCombo;
    gameState.dayRecord.score = 100;
    gameState.gameRecord.score = 700;
    gameState.flowerLife = c.life;
    gameState.lifeAtDayStart = c.lifeAtStart;
    ScoreDayEnd();
    EXPECT_EQ(gameState.dayRecord.score, 100 + c.bonus);
    EXPECT_EQ(gameState.gameRecord.score, 700 + c.bonus);
  }
}

TEST_F(GameScoringTest, ChainNoticeShowsTheCountInDigitCaptions) {
  ShowChainNotice(0);
  EXPECT_EQ(hud.chainTimer, 0);
  EXPECT_EQ(CountCaptions(18), 0);

  ShowChainNotice(12);
  EXPECT_EQ(hud.chainValue, 12);
  EXPECT_EQ(hud.chainTimer, 120);
  EXPECT_EQ(CountCaptions(18), 1);
  EXPECT_EQ(CountCaptions(19), 1);
  EXPECT_EQ(CountCaptions(20), 1);
  int digits = 0;
  for (const Effect2D& e : effects2D) {
    if (e.script != 21) continue;
    ++digits;
    // The digits lie in reading order among the effects, 1 before 2 for a count of 12.
    EXPECT_EQ(e.cellColumn, digits == 1 ? 1 : 2);
  }
  EXPECT_EQ(digits, 2);

  // The next notice while the caption holds restarts it and replaces the digits.
  Effect2D* caption = FindEffect2D(18);
  ASSERT_NE(caption, nullptr);
  // Puts the caption into its holding step by hand, without running its script.
  caption->step = 2;
  ShowChainNotice(3);
  EXPECT_EQ(CountCaptions(18), 1);
  // The single digit of 3 is left, so both digits of 12 are gone.
  EXPECT_EQ(CountCaptions(21), 1);
}

}  // namespace
}  // namespace nimbrel
