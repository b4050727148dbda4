// Points: combos, chains, the bomber's multi-hits and the end-of-day tally,
// counted for the day and for the whole game, with the HUD's notices and the
// report panels of the results, the all-clear and the endless finale.
#pragma once

#include <cstdint>

#include "files/ranking.h"

namespace nimbrel {

constexpr int32_t kScoreLimit = 999999999;

// Bit of ComboRecord::flags.
constexpr uint32_t ComboOpen = 1;

struct ComboRecord {
  uint32_t flags;  // ComboOpen
  int32_t hits;
};

// Hud::noticeKind bits, also the kind argument of ShowHitNotice.
enum NoticeKind : int32_t {
  NoticeCombo = 1 << 2,
  NoticeMultiHit = 1 << 3,
};

// score of both records += points, each held within 0..999999999.
void AddScore(int32_t points);
void ClearDayRecord();
// The first closed record of the heroine's sixteen, opened with 0 hits; none
// when all are open.
ComboRecord* OpenCombo();
// Pays hits x 1200, shows the combo notice and raises maxCombo; nothing for a
// missing or closed record.
void CloseCombo(ComboRecord* combo);
void CloseAllCombos();
// One more enemy in the current chain: pays the step for the old count.
void CountChain();
// The sum of the steps of a chain of n.
int32_t ChainTotal(int32_t n);
void ShowHitNotice(int32_t kind, int32_t value);
void ShowChainNotice(int32_t n);

// Rates of the end-of-day tally for an effective difficulty.
struct DayEndRates {
  int32_t perKill;
  int32_t perComboHit;
  int32_t perLifePoint;
};
DayEndRates DayEndRatesFor(int32_t difficulty);
constexpr int32_t kNoDamageBonus = 200000;
// The day's tally (unclamped), as ScoreDayEnd adds it.
int32_t DayEndBonus();
void ScoreDayEnd();

// The report panels, drawn by the HUD pass.
void DrawDayResultsPanel(float fade);
void DrawAllClearPanel(float fade);
void DrawEndlessFinalePanel();

}  // namespace nimbrel
