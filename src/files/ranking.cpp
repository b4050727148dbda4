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

int InsertRanking(ScoreRecord& record, int day, bool endless) {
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
