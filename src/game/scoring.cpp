/*
 * Turns combos, chains and day ends into points, and draws the reports that show them. Points go
 * to the day record and the game record alike, so the two differ only because the day's is
 * cleared. A combo is opened, collects hits in its record and pays when closed, while a chain pays
 * at each count. Notices are handed to the HUD by setting its values and timers, and the panels
 * read the records without changing them.
 */
#include "game/scoring.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "common/math.h"
#include "common/text.h"
#include "files/texts.h"
#include "effects/effect2d.h"
#include "game/game.h"
#include "game/hud.h"
#include "player/player.h"
#include "render/font.h"
#include "render/texture.h"

namespace nimbrel {

namespace {

// Points of the chain's next hit, by the number of hits already counted.
constexpr int32_t kChainSteps[5] = {5000, 8000, 12000, 18000, 25000};
// DrawNotices in hud.cpp repeats this rate as a plain number for its text.
constexpr int32_t kComboHitPoints = 1200;

// End-of-day rates by effective difficulty: per kill, per hit of the best combo,
// per point of life left.
struct RatesRow {
  int32_t difficulty;
  DayEndRates rates;
};

constexpr RatesRow kDayEndRates[] = {
    {2, {600, 5000, 50}},
    {3, {900, 5000, 150}},
    {4, {1200, 5000, 100}},
};

// A negative count is treated as the start of a chain. From the fifth hit on, every hit pays the
// last step, 25000.
int32_t ChainStep(int32_t counted) {
  if (counted < 0) counted = 0;
  return kChainSteps[counted < 4 ? counted : 4];
}

// Takes 64-bit input so that callers can add or multiply first without wrapping, then cut the
// result to range.
int32_t Clamped(int64_t v, int64_t lo, int64_t hi) { return static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v); }

// The member pointer lets maxCombo and maxChain share this code; each record keeps its own best,
// so a day's best can be lower than the game's.
void RaiseMax(int32_t ScoreRecord::*field, int32_t value) {
  for (ScoreRecord* r : {&gameState.dayRecord, &gameState.gameRecord}) {
    if (r->*field < value) r->*field = value;
  }
}

// The heroine's sixteen combo records.
ComboRecord* Combos() { return player.combos; }

// Formats a text of the current language into UTF-8 and converts it to the font's encoding.
std::string Format(TextId id, ...) {
  char text[256];
  va_list args;
  va_start(args, id);
  // The arguments must match the placeholders of the text in every language. Output beyond 255
  // bytes is cut off.
  std::vsnprintf(text, sizeof text, TxUtf8(id), args);
  va_end(args);
  return Sjis(text);
}

uint32_t Alpha(float fade, float scale) { return static_cast<uint32_t>(static_cast<int32_t>(fade * scale)); }

uint32_t WithAlpha(uint32_t rgb, uint32_t alpha) { return (alpha << 24) | (rgb & 0xFFFFFF); }

}  // namespace

// The sum is made in 64 bits and held in range: 999999000 plus 5000 stops at 999999999, and
// negative points cannot take a score below 0.
void AddScore(int32_t points) {
  for (ScoreRecord* r : {&gameState.dayRecord, &gameState.gameRecord}) {
    r->score = Clamped(int64_t{r->score} + points, 0, kScoreLimit);
  }
}

void ClearDayRecord() { gameState.dayRecord = ScoreRecord{}; }

// Takes the lowest closed slot, so a slot is reused soon after it closes. The pointer leads into
// the player's own array; its holder must let go of it after CloseCombo, or it may be counting
// into someone else's combo.
ComboRecord* OpenCombo() {
  ComboRecord* combos = Combos();
  for (int i = 0; i < kPlayerComboCount; ++i) {
    if (!(combos[i].flags & ComboOpen)) {
      combos[i] = ComboRecord{ComboOpen, 0};
      return &combos[i];
    }
  }
  return nullptr;
}

void CloseCombo(ComboRecord* combo) {
  if (!combo || !(combo->flags & ComboOpen)) return;
  // Cleared before paying, so that closing the same record again pays nothing. A combo without
  // hits adds 0 points and leaves a running notice alone.
  combo->flags &= ~ComboOpen;
  AddScore(combo->hits * kComboHitPoints);
  ShowHitNotice(NoticeCombo, combo->hits);
  RaiseMax(&ScoreRecord::maxCombo, combo->hits);
}

void CloseAllCombos() {
  ComboRecord* combos = Combos();
  for (int i = 0; i < kPlayerComboCount; ++i) CloseCombo(&combos[i]);
}

// The count before this hit picks the step, so the first hit of a chain pays 5000 and the second
// 8000. The chain's time stamp is not touched here.
void CountChain() {
  const int32_t counted = gameState.chainCount;
  gameState.chainCount = counted + 1;
  AddScore(ChainStep(counted));
  RaiseMax(&ScoreRecord::maxChain, gameState.chainCount);
}

// Adds up what CountChain pays over a whole chain, for the notice. A chain of 6 gives 5000 + 8000
// + 12000 + 18000 = 43000, plus 2 x 25000, so 93000. The tail is multiplied rather than looped,
// and the result is capped at the 32-bit maximum.
int32_t ChainTotal(int32_t n) {
  int64_t total = 0;
  for (int32_t i = 0; i < n && i < 4; ++i) total += kChainSteps[i];
  if (n > 4) total += int64_t{kChainSteps[4]} * (n - 4);
  return Clamped(total, 0, INT32_MAX);
}

void ShowHitNotice(int32_t kind, int32_t value) {
  // Nothing to report, so a notice still on screen keeps its value and time.
  if (value == 0) return;
  hud.noticeKind = kind;
  hud.noticeValue = value;
  // A new notice replaces the running one and starts its time again; DrawNotices shows it while
  // the timer is above 0.
  hud.noticeTimer = 120;
}

void ShowChainNotice(int32_t n) {
  if (n == 0) return;
  hud.chainValue = n;
  hud.chainTimer = 120;
  SpawnEffect2D(19, 0, 0, 0);
  SpawnEffect2D(20, 0, 0, 8);
  // A running "chain" caption is sent back to its hold step instead of starting
  // another; its old digits go.
  Effect2D* caption = FindEffect2D(18);
  // Only a caption in the middle of its run is reused; at step 0 or 3 a new one is spawned.
  if (caption && caption->step != 0 && caption->step != 3) {
    RestartEffect2D(caption, 2);
    ClearEffects2DByScript(21);
  } else {
    SpawnEffect2D(18, 0, 0, 0);
  }
  // Digits are separate effects: 7 is one cell at x 0, while 27 is a 2 at x 0 and a 7 at x 20.
  if (n < 10) {
    SpawnEffect2DCell(21, 0, 0, 0, static_cast<uint8_t>(n), 0, 0);
  } else {
    SpawnEffect2DCell(21, 0, 0, 0, static_cast<uint8_t>((n / 10) % 10), 0, 0);
    SpawnEffect2DCell(21, 20, 0, 0, static_cast<uint8_t>(n % 10), 0, 0);
  }
}

DayEndRates DayEndRatesFor(int32_t difficulty) {
  for (const RatesRow& row : kDayEndRates) {
    if (row.difficulty == difficulty) return row.rates;
  }
  // A difficulty without a row of its own gets the rates of difficulty 2.
  return kDayEndRates[0].rates;
}

// At difficulty 2, a best combo of 10, 30 kills and 1000 life give 50000 + 18000 + 50000 = 118000.
// If the life equals its value at the start of the day, 200000 is added, making 318000.
int32_t DayEndBonus() {
  const DayEndRates rates = DayEndRatesFor(EffectiveDifficulty());
  const ScoreRecord& day = gameState.dayRecord;
  int64_t bonus = int64_t{day.maxCombo} * rates.perComboHit + int64_t{day.kills} * rates.perKill +
                  int64_t{gameState.flowerLife} * rates.perLifePoint;
  if (gameState.flowerLife == gameState.lifeAtDayStart) bonus += kNoDamageBonus;
  return Clamped(bonus, INT32_MIN, INT32_MAX);
}

// Nothing marks the day as paid, so each call adds the bonus again: call it once per day, after
// the last combos are closed, since maxCombo rises only on closing.
void ScoreDayEnd() {
  // The tally is not held to the score limit; only overflow of the word is kept out.
  const int32_t bonus = DayEndBonus();
  for (ScoreRecord* r : {&gameState.dayRecord, &gameState.gameRecord}) {
    r->score = Clamped(int64_t{r->score} + bonus, INT32_MIN, INT32_MAX);
  }
}

// Works out each line from the same rates and the same no-damage test as DayEndBonus; a change
// there must be made here too. The day and total scores are shown as stored, so they include the
// bonus only after ScoreDayEnd has run.
void DrawDayResultsPanel(float a) {
  const DayEndRates rates = DayEndRatesFor(EffectiveDifficulty());
  const ScoreRecord& day = gameState.dayRecord;
  const uint32_t textAlpha = Alpha(a, 255);
  const uint32_t green = WithAlpha(0xC0FFC0, textAlpha);
  // The backdrop stops at alpha 192, so the scene still shows through when the text is fully
  // opaque.
  DrawRect(96, 96, 448, 288, 16, WithAlpha(0x000000, Alpha(a, 192)));
  DrawTextAll(Tx(TextId::ResultsHeading), PlaceText(TextId::ResultsHeading, 272, TextAlign::Centre), 108, 1.0f, 16,
              WithAlpha(0xFFFF00, textAlpha));
  DrawTextAll(Format(TextId::ResultsKills, day.kills, rates.perKill, day.kills * rates.perKill), 132,
              172, 1.0f, 16, green);
  DrawTextAll(Format(TextId::ResultsCombo, day.maxCombo, rates.perComboHit,
                     day.maxCombo * rates.perComboHit),
              132, 204, 1.0f, 16, green);
  DrawTextAll(Format(TextId::ResultsLife, gameState.flowerLife, rates.perLifePoint,
                     gameState.flowerLife * rates.perLifePoint),
              132, 236, 1.0f, 16, green);
  if (gameState.flowerLife == gameState.lifeAtDayStart) {
    DrawTextAll(Format(TextId::ResultsNoDamage, kNoDamageBonus), 320, 256, 1.0f, 16, WithAlpha(0x50FF50, textAlpha));
  }
  DrawTextAll(Format(TextId::ResultsToday, day.score), 128, 300, 1.0f, 16, green);
  DrawTextAll(Format(TextId::ResultsTotal, gameState.gameRecord.score), 128, 332, 1.0f, 16, green);
}

void DrawAllClearPanel(float b) {
  const ScoreRecord& game = gameState.gameRecord;
  const uint32_t alpha = Alpha(b, 255);
  const uint32_t peach = WithAlpha(0xFFE0C0, alpha);
  DrawTextAll(Tx(TextId::AllClearHeading), PlaceText(TextId::AllClearHeading, 248, TextAlign::Centre), 108, 1.0f, 16,
              WithAlpha(0xFFFF00, alpha));
  DrawTextAll(Format(TextId::AllClearKills, game.kills), 192, 172, 1.0f, 16, peach);
  DrawTextAll(Format(TextId::AllClearCombo, game.maxCombo), 192, 204, 1.0f, 16, peach);
  DrawTextAll(Format(TextId::AllClearTotal, game.score), 192, 268, 1.0f, 16, peach);
}

void DrawEndlessFinalePanel() {
  const ScoreRecord& game = gameState.gameRecord;
  // The picture fills the 640-pixel screen in two parts, 512 and 128 wide, which must meet at x
  // 512.
  DrawSpriteBlend(0, 0, 512, 480, hudImages[3], 0, 0, 512, 480, 16, 0xFFFFFFFF);
  DrawSpriteBlend(512, 0, 128, 480, hudImages[4], 0, 0, 128, 480, 16, 0xFFFFFFFF);
  // At 2 degrees per frame the absolute sine repeats every 90 frames.
  const int32_t r = static_cast<int32_t>(std::fabs(SinDeg(2.0f * static_cast<float>(sceneFrame))) * 255.0f);
  const uint32_t color = PackColor(r, 255, 255, 255);
  DrawTextAll(Format(TextId::FinaleDays, game.startDay, game.dayReached), 32, 70, 1.0f, 16, color);
  DrawTextAll(Format(TextId::FinaleScore, game.score), 32, 98, 1.0f, 16, color);
  DrawTextAll(Format(TextId::FinaleBest, game.maxCombo, game.maxChain), 32, 126, 1.0f, 16, color);
  DrawTextAll(Format(TextId::FinaleKills, game.kills), 32, 154, 1.0f, 16, color);
  // Shown as minutes and seconds at 60 frames a second: 7530 frames give 2 and 5. Minutes are not
  // split into hours.
  DrawTextAll(Format(TextId::FinaleTime, game.playFrames / 3600, (game.playFrames / 60) % 60), 32, 182,
              1.0f, 16, color);
}

}  // namespace nimbrel
