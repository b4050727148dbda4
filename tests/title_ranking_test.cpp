// The ranking screen: both tables, the two pages, the row texts, and the bar that
// marks the newest record after a game.
#include <gtest/gtest.h>

#include <cstring>

#include <string>

#include "title_test_support.h"

namespace nimbrel {
namespace {

using testing::TitleTest;

const char* const kNoRecord = "　　　　－－－－－－ ｎｏ ｒｅｃｏｒｄ －－－－－－";

RankingRow UsedRow(int32_t score, bool newest = false) {
  RankingRow row{};
  row.flags = newest ? RankingUsed | RankingNewest : RankingUsed;
  row.record.score = score;
  row.record.startDay = 1;
  row.record.dayReached = 2;
  return row;
}

TEST_F(TitleTest, AfterAGameTheBarMarksTheNewestRowOfTheTableShown) {
  struct Case {
    int newestRow;
    float y;
  } cases[] = {{0, 94}, {2, 150}, {9, 318}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newestRow);
    ranking = RankingTables{};
    for (int i = 0; i < RankingRows; ++i) ranking.endless[i] = UsedRow(1000 - i, i == c.newestRow);
    ranking.normal[0] = UsedRow(5000);
    RunFlags = RunReturnedFromGame | RunEndless;
    TitleInit();
    Sounds();
    ASSERT_EQ(menuState.currentScreen, ScreenRanking);
    EXPECT_EQ(menuState.valueA, 1);
    // The scene started here, so this screen put up the help bar and the version.
    EXPECT_TRUE(Active(shared_widgets::kVersionText) && Active(shared_widgets::kHelpBar) &&
                Active(shared_widgets::kHelpLine));
    EXPECT_EQ(Text(shared_widgets::kHelpLine), Sjis("表示するモードを切替えます。"));
    EXPECT_EQ(menuWidgets[ranking_widgets::kEndlessTitle].colorTarget[3], 255.0f);
    EXPECT_EQ(menuWidgets[ranking_widgets::kNormalTitle].colorTarget[3], 0.0f);
    ASSERT_TRUE(Active(ranking_widgets::kNewestBar));
    EXPECT_EQ(Y(ranking_widgets::kNewestBar), c.y);
    EXPECT_EQ(menuWidgets[ranking_widgets::kNewestBar].width, 580);

    Tap('Z');  // to the normal table, which this game did not enter: the bar folds away
    EXPECT_EQ(menuState.valueA, 0);
    EXPECT_EQ(menuWidgets[ranking_widgets::kNewestBar].scale.target.y, 0.0f);
    EXPECT_EQ(menuWidgets[ranking_widgets::kNewestBar].colorTarget[3], 0.0f);
    EXPECT_EQ(Sounds(), "1");
    Frames(40);
    Tap('Z');  // and back: the bar grows in again on its row
    EXPECT_EQ(menuState.valueA, 1);
    EXPECT_EQ(menuWidgets[ranking_widgets::kNewestBar].scale.target.y, 1.0f);
    EXPECT_EQ(Y(ranking_widgets::kNewestBar), c.y);
    EXPECT_TRUE(menuWidgets[ranking_widgets::kNewestBar].flags & WidgetPingPong);

    // Leaving clears both run flags: the next visit shows the normal table, unmarked.
    Tap('X');
    EXPECT_EQ(menuState.currentScreen, ScreenMainMenu);
    EXPECT_EQ(RunFlags, 0u);
    TitleTeardown();
  }
}

TEST_F(TitleTest, NoBarWithoutANewestRowOrWhenNoGameWasJustPlayed) {
  struct Case {
    const char* what;
    bool newest;
    uint32_t runFlags;
  } cases[] = {
      {"the game did not place", false, RunReturnedFromGame},
      {"visited from the menu", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ranking = RankingTables{};
    ranking.normal[0] = UsedRow(100, c.newest);
    RunFlags = c.runFlags;
    if (c.runFlags & RunReturnedFromGame) {
      TitleInit();
    } else {
      StartAt(ScreenRanking);
    }
    ASSERT_EQ(menuState.currentScreen, ScreenRanking);
    EXPECT_FALSE(Active(ranking_widgets::kNewestBar));
    TitleTeardown();
  }
}

TEST_F(TitleTest, EmptyTablesShowNoRecordOnBothPagesAndPagesStopSilentlyAtTheEnds) {
  StartAt(ScreenRanking);
  EXPECT_EQ(menuState.valueA, 0);
  EXPECT_EQ(Text(ranking_widgets::kPage), "1/2");
  Tap(KeyLeft);  // already on page 0
  EXPECT_EQ(Sounds(), "");
  EXPECT_EQ(menuState.valueB, 0);
  for (int table = 0; table < 2; ++table) {
    for (int page = 0; page < 2; ++page) {
      SCOPED_TRACE("table " + std::to_string(table) + " page " + std::to_string(page));
      EXPECT_EQ(menuState.valueA, table);
      EXPECT_EQ(menuState.valueB, page);
      for (int k = 0; k < RankingRows; ++k) {
        EXPECT_EQ(Text(ranking_widgets::RowText(k)), Sjis(kNoRecord)) << "row " << k;
      }
      Tap(page == 0 ? KeyRight : KeyLeft);
      EXPECT_EQ(Sounds(), "0");
    }
    Tap('Z');
    Sounds();
  }
  Tap(KeyRight);
  Sounds();
  Tap(KeyRight);  // already on page 1
  EXPECT_EQ(Sounds(), "");
  EXPECT_EQ(menuState.valueB, 1);
  EXPECT_EQ(Text(ranking_widgets::kPage), "2/2");
  // The arrow of the page left behind flashes out; the other pulses.
  EXPECT_EQ(menuWidgets[ranking_widgets::kArrowRight].colorTarget[3], 0.0f);
  EXPECT_TRUE(menuWidgets[ranking_widgets::kArrowLeft].flags & WidgetPingPong);
}

TEST_F(TitleTest, RowTextsOfBothPages) {
  RankingRow& row = ranking.normal[0];
  row.flags = RankingUsed;
  row.record = ScoreRecord{{}, 123456, 250, 12, 3, 4, 1, 7385};
  row.date.year = 2026;
  row.date.month = 7;
  row.date.day = 5;
  StartAt(ScreenRanking);
  EXPECT_EQ(Text(ranking_widgets::Place(0)), Sjis("　１位"));
  EXPECT_EQ(Text(ranking_widgets::Place(9)), Sjis("１０位"));
  EXPECT_EQ(Text(ranking_widgets::RowText(0)), Sjis("　 1 ～  4 日目    123456 pts　12 コンボ　 3 チェイン"));
  EXPECT_EQ(Text(ranking_widgets::RowText(1)), Sjis(kNoRecord));
  // Rows type themselves out, lower rows faster; place colours run pale yellow to blue.
  EXPECT_FLOAT_EQ(menuWidgets[ranking_widgets::RowText(0)].revealSpeed, 0.5f);
  EXPECT_FLOAT_EQ(menuWidgets[ranking_widgets::RowText(9)].revealSpeed, 1.22f);
  EXPECT_EQ(menuWidgets[ranking_widgets::Place(9)].colorTarget[0], 111.0f);
  EXPECT_EQ(menuWidgets[ranking_widgets::Place(9)].colorTarget[2], 255.0f);
  Tap(KeyRight);
  // 7385 frames: 2 minutes, 123 seconds mod 60 = 3.
  EXPECT_EQ(Text(ranking_widgets::RowText(0)), Sjis("  250 体撃破　　プレイ時間   2 分 03 秒　　2026/07/05"));
  EXPECT_EQ(menuWidgets[ranking_widgets::RowText(0)].reveal, 1.0f);  // typing again since the refill, two frames ago
}

// A damaged or edited ranking file may hold any value: each field is shown
// brought into the digits its column has, and the file's bytes stay as they are.
TEST_F(TitleTest, OutOfRangeFieldsAreShownWithinTheirColumns) {
  RankingRow& row = ranking.normal[0];
  row.flags = RankingUsed;
  row.record = ScoreRecord{{}, -5, -1, 4000, -3, 1000000, -7, -100};
  row.date.year = 65535;
  row.date.month = 0;
  row.date.day = 400;
  const RankingRow stored = row;
  StartAt(ScreenRanking);
  EXPECT_EQ(Text(ranking_widgets::RowText(0)), Sjis("　 1 ～ 99 日目         0 pts　99 コンボ　 0 チェイン"));
  Tap(KeyRight);
  EXPECT_EQ(Text(ranking_widgets::RowText(0)), Sjis("    0 体撃破　　プレイ時間   0 分 00 秒　　9999/01/31"));
  row.record.score = INT32_MAX;
  row.record.kills = INT32_MAX;
  row.record.playFrames = INT32_MAX;
  Tap(KeyLeft);
  EXPECT_EQ(Text(ranking_widgets::RowText(0)), Sjis("　 1 ～ 99 日目 999999999 pts　99 コンボ　 0 チェイン"));
  Tap(KeyRight);
  EXPECT_EQ(Text(ranking_widgets::RowText(0)), Sjis("99999 体撃破　　プレイ時間 999 分 59 秒　　9999/01/31"));
  row.record.score = stored.record.score;
  row.record.kills = stored.record.kills;
  row.record.playFrames = stored.record.playFrames;
  EXPECT_EQ(std::memcmp(&row, &stored, sizeof row), 0);
}

}  // namespace
}  // namespace nimbrel
