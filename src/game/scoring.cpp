#include "game/scoring.h"

#include "game/game.h"

namespace nimbrel {

void AddScore(int32_t) {}
void ClearDayRecord() {}
ComboRecord* OpenCombo() { return nullptr; }
void CloseCombo(ComboRecord*) {}
void CloseAllCombos() {}
void CountChain() {}
int32_t ChainTotal(int32_t) { return 0; }
void ShowHitNotice(int32_t, int32_t) {}
void ShowChainNotice(int32_t) {}
DayEndRates DayEndRatesFor(int32_t) { return DayEndRates{600, 5000, 50}; }
int32_t DayEndBonus() { return 0; }
void ScoreDayEnd() {}
void DrawDayResultsPanel(float) {}
void DrawAllClearPanel(float) {}
void DrawEndlessFinalePanel() {}

}  // namespace nimbrel
