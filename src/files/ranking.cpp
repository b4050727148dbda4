/*
 * Keeps the two score tables in memory, enters finished games and merges in rows from another copy
 * of the tables. Both ways of adding a row shift the lower ones down and drop the last, so a table
 * stays sorted with the highest score first. The newest bit is shared by the two tables:
 * InsertRanking clears it in both before setting it, and MergeRanking settles it across both after
 * the rows are in.
 */
#include "files/ranking.h"

#include <cstring>
#include <ctime>

#include "files/settings.h"

namespace nimbrel {

RankingTables ranking;

RankingDate LocalRankingDate() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  RankingDate d;
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  d.year = static_cast<uint16_t>(local.tm_year + 1900);
  d.month = static_cast<uint16_t>(local.tm_mon + 1);
  d.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
  d.day = static_cast<uint16_t>(local.tm_mday);
  d.hour = static_cast<uint16_t>(local.tm_hour);
  d.minute = static_cast<uint16_t>(local.tm_min);
  // A leap second reads as the 59th so the field stays within a clock's range.
  d.second = static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  d.milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
  return d;
}

namespace {

// Flags and the reserved tail are left out, so a row still matches its copy after losing the
// newest bit.
bool SameRow(const RankingRow& a, const RankingRow& b) {
  return std::memcmp(&a.date, &b.date, sizeof a.date) == 0 && std::memcmp(&a.record, &b.record, sizeof a.record) == 0;
}

// Compares two dates as the clock runs (the day of the week plays no part).
int CompareDates(const RankingDate& a, const RankingDate& b) {
  const uint16_t x[] = {a.year, a.month, a.day, a.hour, a.minute, a.second, a.milliseconds};
  const uint16_t y[] = {b.year, b.month, b.day, b.hour, b.minute, b.second, b.milliseconds};
  for (size_t i = 0; i < sizeof x / sizeof x[0]; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}

// `into` and `from` must be different tables, since `row` refers into `from` while `into` shifts.
// A row of 400 merged into 500, 300 takes place 1 and moves 300 to place 2.
void MergeTable(RankingRow* into, const RankingRow* from) {
  for (int i = 0; i < RankingRows; ++i) {
    const RankingRow& row = from[i];
    if (!(row.flags & RankingUsed)) continue;
    bool present = false;
    for (int j = 0; j < RankingRows && !present; ++j) present = (into[j].flags & RankingUsed) && SameRow(into[j], row);
    if (present) continue;
    for (int place = 0; place < RankingRows; ++place) {
      const RankingRow& at = into[place];
      const bool above = !(at.flags & RankingUsed) || row.record.score > at.record.score ||
                         (row.record.score == at.record.score && CompareDates(row.date, at.date) > 0);
      if (!above) continue;
      // Runs from the bottom up, so each row is copied before it is overwritten.
      for (int k = RankingRows - 1; k > place; --k) into[k] = into[k - 1];
      into[place] = row;
      break;
    }
  }
}

}  // namespace

void MergeRanking(RankingTables& onDisk, const RankingTables& mine) {
  MergeTable(onDisk.normal, mine.normal);
  MergeTable(onDisk.endless, mine.endless);
  RankingRow* newest = nullptr;
  for (RankingRow* table : {onDisk.normal, onDisk.endless}) {
    for (int i = 0; i < RankingRows; ++i) {
      RankingRow& r = table[i];
      if (!(r.flags & RankingNewest)) continue;
      // The later date takes the bit from the earlier holder; on equal dates the one found first
      // keeps it.
      if (!newest || CompareDates(r.date, newest->date) > 0) {
        if (newest) newest->flags &= ~uint32_t{RankingNewest};
        newest = &r;
      } else {
        r.flags &= ~uint32_t{RankingNewest};
      }
    }
  }
}

int InsertRanking(ScoreRecord& record, int day, bool endless) {
  // `day` is 0-based: 4 is stored as 5. The caller's record is changed even when the result is -1.
  record.dayReached = day + 1;
  if (endless && day > settings.maxEndlessDay) settings.maxEndlessDay = day;
  for (int i = 0; i < RankingRows; ++i) {
    ranking.normal[i].flags &= ~uint32_t{RankingNewest};
    ranking.endless[i].flags &= ~uint32_t{RankingNewest};
  }
  RankingRow* table = endless ? ranking.endless : ranking.normal;
  for (int place = 0; place < RankingRows; ++place) {
    if (record.score < table[place].record.score) continue;
    for (int row = RankingRows - 1; row > place; --row) table[row] = table[row - 1];
    RankingRow& r = table[place];
    r.flags |= RankingUsed | RankingNewest;
    r.record = record;
    r.date = LocalRankingDate();
    return place;
  }
  return -1;
}

}  // namespace nimbrel
