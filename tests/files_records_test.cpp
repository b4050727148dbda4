// The records survive other running copies: the ranking on disk is merged with
// this run's rows under a lock, and a higher stored endless day is kept.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "files/ranking.h"
#include "files/settings.h"
#include "fs/file_system.h"
#include "global_records.h"

namespace nimbrel {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

class RecordsTest : public GlobalRecordsTest {
 protected:
  void SetUp() override {
    SetDefaultSettings(settings);
    std::memset(&ranking, 0, sizeof ranking);
  }
};

// A row: score and the second of its date (the rest of the date fixed).
RankingRow Row(int32_t score, uint16_t second, bool newest = false) {
  RankingRow r{};
  r.flags = RankingUsed | (newest ? RankingNewest : 0u);
  r.date = RankingDate{2026, 5, 1, 3, 10, 20, second, 0};
  r.record.score = score;
  r.record.startDay = 1;
  return r;
}

void Fill(RankingRow* table, const std::vector<RankingRow>& rows) {
  for (size_t i = 0; i < rows.size(); ++i) table[i] = rows[i];
}

// "score@second" per used row, with "*" on the newest.
std::vector<std::string> Rows(const RankingRow* table) {
  std::vector<std::string> out;
  for (int i = 0; i < RankingRows; ++i) {
    if (!(table[i].flags & RankingUsed)) continue;
    out.push_back(std::to_string(table[i].record.score) + "@" + std::to_string(table[i].date.second) +
                  (table[i].flags & RankingNewest ? "*" : ""));
  }
  return out;
}

TEST_F(RecordsTest, MergeBringsInTheMissingRowsInRankingOrder) {
  std::vector<RankingRow> ten;
  for (int i = 0; i < RankingRows; ++i) ten.push_back(Row(1000 - 100 * i, static_cast<uint16_t>(i)));
  struct Case {
    const char* what;
    std::vector<RankingRow> disk, mine;
    std::vector<std::string> want;
  } cases[] = {
      {"the same file stays as it is", {Row(500, 1), Row(300, 2, true)}, {Row(500, 1), Row(300, 2, true)},
       {"500@1", "300@2*"}},
      {"another copy's game and mine, the later one newest",
       {Row(500, 1), Row(400, 9, true)}, {Row(700, 8, true), Row(500, 1)}, {"700@8", "500@1", "400@9*"}},
      {"an equal score goes above older rows and below newer ones",
       {Row(500, 3), Row(500, 1)}, {Row(500, 2, true)}, {"500@3", "500@2*", "500@1"}},
      {"into a missing file", {}, {Row(500, 1), Row(500, 0, true)}, {"500@1", "500@0*"}},
      {"a row below a full table drops out", ten, {Row(50, 30, true)},
       {"1000@0", "900@1", "800@2", "700@3", "600@4", "500@5", "400@6", "300@7", "200@8", "100@9"}},
      {"a better row pushes the last one out", ten, {Row(650, 30, true)},
       {"1000@0", "900@1", "800@2", "700@3", "650@30*", "600@4", "500@5", "400@6", "300@7", "200@8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RankingTables disk{}, mine{};
    Fill(disk.normal, c.disk);
    Fill(mine.normal, c.mine);
    MergeRanking(disk, mine);
    EXPECT_EQ(Rows(disk.normal), c.want);
    EXPECT_TRUE(Rows(disk.endless).empty());
  }
  // The newest bit is one across both tables.
  RankingTables disk{}, mine{};
  Fill(disk.normal, {Row(100, 5, true)});
  Fill(mine.endless, {Row(100, 6, true)});
  MergeRanking(disk, mine);
  EXPECT_EQ(Rows(disk.normal), std::vector<std::string>{"100@5"});
  EXPECT_EQ(Rows(disk.endless), std::vector<std::string>{"100@6*"});
}

TEST_F(RecordsTest, ASaveKeepsWhatAnotherCopyStoredSinceThisOneRead) {
  ScratchDir dir;
  fs::create_directory("DATA");
  // Another copy wrote a game and reached endless day 20 since this one started.
  RankingTables other{};
  Fill(other.normal, {Row(900, 1, true)});
  ASSERT_TRUE(WriteWholeFileAtomic(RankingPath, &other, sizeof other));
  Settings otherSettings;
  SetDefaultSettings(otherSettings);
  otherSettings.maxEndlessDay = 20;
  otherSettings.musicVolume = 0.5f;
  ASSERT_TRUE(WriteWholeFileAtomic(SettingsPath, &otherSettings, sizeof otherSettings));

  settings.maxEndlessDay = 4;
  ScoreRecord game{};
  game.score = 1200;
  InsertRanking(game, 0, false);
  ASSERT_EQ(SaveSettingsAndRanking(settings), 1);
  RankingTables stored{};
  Settings storedSettings{};
  ASSERT_TRUE(ReadRecordFile(RankingPath, &stored, sizeof stored));
  ASSERT_TRUE(ReadRecordFile(SettingsPath, &storedSettings, sizeof storedSettings));
  ASSERT_EQ(Rows(stored.normal).size(), 2u);
  EXPECT_EQ(stored.normal[0].record.score, 1200);
  EXPECT_EQ(stored.normal[1].record.score, 900);
  EXPECT_EQ(std::memcmp(&stored, &ranking, sizeof stored), 0);  // this run sees both games now
  EXPECT_EQ(storedSettings.maxEndlessDay, 20);  // the record stays; the rest is the last writer's
  EXPECT_EQ(storedSettings.musicVolume, 1.0f);
  EXPECT_EQ(settings.maxEndlessDay, 20);

  // A stored day the game cannot reach is not taken.
  otherSettings.maxEndlessDay = 5000;
  ASSERT_TRUE(WriteWholeFileAtomic(SettingsPath, &otherSettings, sizeof otherSettings));
  settings.maxEndlessDay = 4;
  ASSERT_EQ(SaveSettings(settings), 1);
  ASSERT_TRUE(ReadRecordFile(SettingsPath, &storedSettings, sizeof storedSettings));
  EXPECT_EQ(storedSettings.maxEndlessDay, 4);
}

// Copies of the game that all read the records before any of them saves, then
// finish a game each at the same moment: every game is in the file afterwards.
TEST_F(RecordsTest, CopiesFinishingAtOnceOnOneFolderKeepEveryGame) {
  ScratchDir dir;
  fs::create_directory("DATA");
  constexpr int kCopies = 8;
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kCopies; ++i) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      LoadSettingsAndRanking();
      char c = 'r';
      if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(3);
      ScoreRecord game{};
      game.score = 1000 + i;
      game.kills = i;
      InsertRanking(game, i, true);
      _exit(SaveSettingsAndRanking(settings) == 1 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (int i = 0; i < kCopies; ++i) {
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
  }
  const std::string start(kCopies, 'g');
  ASSERT_EQ(write(go[1], start.data(), start.size()), static_cast<ssize_t>(kCopies));
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);

  RankingTables stored{};
  Settings storedSettings{};
  ASSERT_TRUE(ReadRecordFile(RankingPath, &stored, sizeof stored));
  ASSERT_TRUE(ReadRecordFile(SettingsPath, &storedSettings, sizeof storedSettings));
  std::set<int32_t> scores;
  int newest = 0;
  for (const RankingRow& r : stored.endless) {
    if (r.flags & RankingUsed) scores.insert(r.record.score);
    newest += (r.flags & RankingNewest) != 0;
  }
  EXPECT_EQ(scores.size(), static_cast<size_t>(kCopies));
  EXPECT_EQ(newest, 1);
  EXPECT_EQ(storedSettings.maxEndlessDay, kCopies - 1);  // the highest day of all copies
}

}  // namespace
}  // namespace nimbrel
