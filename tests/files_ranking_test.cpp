/*
 * Checks how a finished game enters the normal or the endless score table, how its row is marked
 * and dated, and which bytes end up on disk. InsertRanking works on the global tables and
 * settings, which SetUp resets before each test and the tests then read directly. It returns the
 * row index, or -1 when the score does not make the table, and writes its day argument plus one
 * into the caller's record. The file test saves both tables, clears them and loads them back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "files/ranking.h"
#include "files/settings.h"
#include "global_records.h"
#include "report/state_json.h"
#include "scratch_folder.h"

namespace nimbrel {
namespace {

namespace fs = std::filesystem;

class RankingFile : public GlobalRecordsTest {
 protected:
  void SetUp() override {
    // Whole rows and tables are compared with memcmp later, so they start from known bytes
    // throughout.
    std::memset(&ranking, 0, sizeof ranking);
    SetDefaultSettings(settings);
  }

  // The kill count doubles as a tag that tells records with equal scores apart. The rest of the
  // record is zero, apart from the start day.
  static ScoreRecord Game(int32_t score, int32_t kills = 0) {
    ScoreRecord r{};
    r.score = score;
    r.kills = kills;
    r.startDay = 1;
    return r;
  }
  // Unused rows are included and show up as 0, so the result always has RankingRows entries.
  static std::vector<int32_t> Scores(const RankingRow* table) {
    std::vector<int32_t> s;
    for (int i = 0; i < RankingRows; ++i) s.push_back(table[i].record.score);
    return s;
  }
  // Counts over both tables, because the newest mark belongs to the last game played in either
  // mode.
  static int NewestRows() {
    int n = 0;
    for (int i = 0; i < RankingRows; ++i)
      n += ((ranking.normal[i].flags & RankingNewest) != 0) + ((ranking.endless[i].flags & RankingNewest) != 0);
    return n;
  }
  // Fills the normal table with 10000, 9000, ..., 1000.
  static void FillNormal() {
    for (int i = 0; i < RankingRows; ++i) {
      ranking.normal[i].flags = RankingUsed;
      // Kills equal the row index, so a row can be recognised after it moves: the 7000 row is i =
      // 3 and carries 3 kills.
      ranking.normal[i].record = Game(10000 - 1000 * i, i);
    }
  }
};

// Tuples compare from the first element on, so with the year first and the milliseconds last, <=
// means "not later than".
auto DateKey(const RankingDate& d) {
  return std::make_tuple(d.year, d.month, d.day, d.hour, d.minute, d.second, d.milliseconds);
}

TEST_F(RankingFile, FirstNormalGameTakesTheTopRowWithTheDate) {
  ScoreRecord game = Game(5000, 12);
  game.maxCombo = 4;
  game.playFrames = 9999;
  // The exact moment of the insert is unknown, so the row's date is checked against clock readings
  // taken just before and just after it.
  RankingDate before = LocalRankingDate();
  EXPECT_EQ(InsertRanking(game, 2, false), 0);
  RankingDate after = LocalRankingDate();

  EXPECT_EQ(game.dayReached, 3);  // the caller's record learns the day too
  const RankingRow& row = ranking.normal[0];
  EXPECT_EQ(row.flags, RankingUsed | RankingNewest);
  // This works only because the insert also updated the caller's copy: the stored record holds
  // dayReached 3, and so must game.
  EXPECT_EQ(std::memcmp(&row.record, &game, sizeof game), 0);
  EXPECT_LE(DateKey(before), DateKey(row.date));
  EXPECT_LE(DateKey(row.date), DateKey(after));
  EXPECT_GE(row.date.year, 2000);

  RankingRow empty{};
  for (int i = 0; i < RankingRows; ++i) EXPECT_EQ(std::memcmp(&ranking.endless[i], &empty, sizeof empty), 0);
  EXPECT_EQ(ranking.normal[1].flags, 0u);
}

TEST_F(RankingFile, FullTableTakesAnEqualTenthScoreButNotALowerOne) {
  FillNormal();
  // The row it replaces has 1000 points and 9 kills, so finding 77 kills proves that the newcomer
  // took the place.
  ScoreRecord equal = Game(1000, 77);
  EXPECT_EQ(InsertRanking(equal, 0, false), 9);
  EXPECT_EQ(ranking.normal[9].record.kills, 77);  // the old 1000 is gone
  EXPECT_EQ(ranking.normal[9].flags, RankingUsed | RankingNewest);
  EXPECT_EQ(ranking.normal[8].record.score, 2000);

  ScoreRecord lower = Game(999);
  EXPECT_EQ(InsertRanking(lower, 0, false), -1);
  EXPECT_EQ(Scores(ranking.normal),
            (std::vector<int32_t>{10000, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000}));
  EXPECT_EQ(NewestRows(), 0);  // the earlier newest mark is cleared all the same
}

TEST_F(RankingFile, InsertMovesLowerRowsDownAndPutsTheNewestAboveEqualScores) {
  FillNormal();
  // Rows 3 to 8 each move down one place and the old 1000 drops off the end. The earlier 7000,
  // known by its 3 kills, lands in row 4.
  ScoreRecord game = Game(7000, 99);
  EXPECT_EQ(InsertRanking(game, 0, false), 3);
  EXPECT_EQ(Scores(ranking.normal),
            (std::vector<int32_t>{10000, 9000, 8000, 7000, 7000, 6000, 5000, 4000, 3000, 2000}));
  EXPECT_EQ(ranking.normal[3].record.kills, 99);
  EXPECT_EQ(ranking.normal[4].record.kills, 3);
  EXPECT_EQ(ranking.normal[4].flags, RankingUsed);
}

TEST_F(RankingFile, OnlyTheLastGameIsNewestAcrossBothTables) {
  ScoreRecord first = Game(3000);
  ScoreRecord second = Game(100);
  InsertRanking(first, 3, false);
  // This game goes into the other table, yet the insert must still clear the mark in the normal
  // one. Its 100 points are enough for the top row because each table ranks its own games.
  InsertRanking(second, 5, true);
  EXPECT_EQ(ranking.normal[0].flags, RankingUsed);
  EXPECT_EQ(ranking.endless[0].flags, RankingUsed | RankingNewest);
  EXPECT_EQ(NewestRows(), 1);
}

TEST_F(RankingFile, OnlyEndlessGamesRaiseTheHighestEndlessDay) {
  struct Case {
    bool endless;
    int day;
    int32_t before, after;
  } cases[] = {{true, 12, 7, 12}, {true, 3, 7, 7}, {true, 7, 7, 7}, {false, 12, 7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.endless << " day " << c.day);
    // The tables are not cleared between cases; only the highest day is looked at, and it is set
    // afresh each time.
    settings.maxEndlessDay = c.before;
    ScoreRecord game = Game(1);
    InsertRanking(game, c.day, c.endless);
    // The highest day takes the day argument as it is, without the one added for dayReached: day
    // 12 gives 12, not 13. A lower day never pulls it down.
    EXPECT_EQ(settings.maxEndlessDay, c.after);
  }
}

TEST_F(RankingFile, TablesAreStoredAtTheirFileOffsets) {
  // Saving and loading take no folder argument, so the test works from inside the scratch folder
  // with a DATA folder of its own.
  const ScratchFolder scratch("ranking", ScratchFolder::Enter::Yes);
  fs::create_directory("DATA");

  ScoreRecord normal = Game(4000);
  ScoreRecord endless = Game(8000, 5);
  InsertRanking(normal, 1, false);
  // Inserted second, so the newest mark sits on the endless row: the file holds flags 1 for the
  // normal game and 3 for this one.
  InsertRanking(endless, 19, true);
  ASSERT_EQ(SaveSettingsAndRanking(settings), 1);

  std::ifstream in(RankingPath, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  auto Word = [&](size_t offset) {
    int32_t v;
    // Copied out instead of read through a cast pointer, which keeps alignment and aliasing rules
    // out of it.
    std::memcpy(&v, &bytes[offset], 4);
    return v;
  };
  // The normal table starts at 4 and the endless one at 5044, so each takes 5040 bytes, 504 for
  // each of ten rows, and 5044 + 5040 ends the file at 10084.
  ASSERT_EQ(bytes.size(), 10084u);
  EXPECT_EQ(Word(4), 1);                       // normal place 1: flags (no longer newest)
  // Offsets add up as table start, 20 bytes to the record within the row, then the field within
  // the record: 4 + 20 + 16 = 40.
  EXPECT_EQ(Word(4 + 20 + 16), 4000);          // its score
  EXPECT_EQ(Word(5044), 3);                    // endless place 1: flags
  EXPECT_EQ(Word(5044 + 20 + 20), 5);          // kills
  EXPECT_EQ(Word(5044 + 20 + 32), 20);         // day reached
  EXPECT_EQ(Word(5044 + 20 + 40), 0);          // play time

  // Reading it back restores the same tables.
  RankingTables written = ranking;
  // Cleared so that a match can only come from the file. The copy still has the newest flag set,
  // so that mark has to survive the round trip too.
  std::memset(&ranking, 0, sizeof ranking);
  LoadSettingsAndRanking();
  EXPECT_EQ(std::memcmp(&ranking, &written, sizeof ranking), 0);
  EXPECT_EQ(settings.maxEndlessDay, 19);

  // Unused rows are written out as well: the second normal row follows with flags 0 and score 0.
  EXPECT_THAT(RankingStateJson(),
              testing::StartsWith("{\"normal\":[{\"flags\":1, \"score\":4000, \"dayReached\":2, \"startDay\":1}, "
                                  "{\"flags\":0, \"score\":0, "));
  EXPECT_THAT(RankingStateJson(),
              testing::HasSubstr("\"endless\":[{\"flags\":3, \"score\":8000, \"dayReached\":20, \"startDay\":1}, "));
}

}  // namespace
}  // namespace nimbrel
