// The score ranking: ten best games of each mode, stored byte for byte as
// "./DATA/ranking.dat" (10084 bytes, little-endian, no header).
#pragma once

#include <cstddef>
#include <cstdint>

namespace nimbrel {

// A game's statistics. The same 44 bytes are copied into a ranking row, so the
// order and the reserved words are part of the ranking file.
struct ScoreRecord {
  int32_t reserved[4];
  int32_t score;       // 0..999999999
  int32_t kills;
  int32_t maxCombo;
  int32_t maxChain;
  int32_t dayReached;  // 1-based, set when the game is recorded
  int32_t startDay;    // 1-based
  int32_t playFrames;
};
static_assert(sizeof(ScoreRecord) == 44, "a score record is eleven 32-bit words");

// Local date and time of a row: year, month, day of week, day, hour, minute,
// second, milliseconds.
struct RankingDate {
  uint16_t year;
  uint16_t month;
  uint16_t dayOfWeek;
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t milliseconds;
};
static_assert(sizeof(RankingDate) == 16);

// Bits of RankingRow::flags.
enum RankingFlag : uint32_t {
  RankingUsed = 1,    // the row holds a record
  RankingNewest = 2,  // the record of the most recent game (one row of the 20 at most)
};

constexpr int RankingRows = 10;

struct RankingRow {
  uint32_t flags;
  RankingDate date;
  ScoreRecord record;
  uint8_t reserved[440];
};
static_assert(sizeof(RankingRow) == 504, "a ranking row is 504 bytes");

struct RankingTables {
  uint32_t reserved;                  // 0 when created; never read or changed
  RankingRow normal[RankingRows];     // place 1 first
  RankingRow endless[RankingRows];    // place 1 first
};
static_assert(sizeof(RankingTables) == 10084, "the ranking file is 10084 bytes");
static_assert(offsetof(RankingTables, endless) == 5044);

extern RankingTables ranking;

// Enters a finished game: sets record.dayReached = day + 1, raises
// settings.maxEndlessDay for an endless game, clears every newest bit, and puts
// the record into its table above the first row whose score it reaches
// (so among equal scores the newest comes first). A score below all ten rows is
// not recorded. Returns the 0-based place, or -1 when nothing was inserted.
int InsertRanking(ScoreRecord& record, int day, bool endless);

// Brings the rows of `mine` that `onDisk` lacks into it (another running copy
// may have written the file since this one read it). A row is the same row when
// its date and record are; a missing one goes above the first row whose score
// is lower, or equal and older, and drops out when it reaches none. Afterwards
// only the most recent of the newest rows keeps its newest bit.
void MergeRanking(RankingTables& onDisk, const RankingTables& mine);

// The local date and time as a ranking row stores it.
RankingDate LocalRankingDate();

}  // namespace nimbrel
