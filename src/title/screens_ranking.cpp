// The ranking screen: both tables of the ranking file, two pages of details, and
// after a game a pulsing bar on the row it made.
#include <algorithm>
#include <cstdio>
#include <string>

#include "common/math.h"
#include "common/text.h"
#include "files/ranking.h"
#include "game/game.h"
#include "input/input.h"
#include "render/font.h"
#include "sound/sound_effects.h"
#include "title/screens.h"
#include "title/title.h"
#include "title/widget_slots.h"

namespace nimbrel {

namespace {

// Shows one ranking table at a time, with its columns split over two pages. The state lives in
// menuState: valueA picks the table (0 normal, 1 endless), valueB the page (0 or 1), and cursor
// the item under the table. RankingOpen sets these before it creates the widgets, and
// RankingUpdate changes them and calls FillRows, which formats each row again through FormatRow.
// RunFlags tells whether a game has just ended and which table to open on; RankingClose clears
// those flags, so they hold for one visit.
enum RankingItem : int { ItemSwitchMode = 0, ItemBack = 1 };
// Indexed by the cursor, so the order has to follow RankingItem.
constexpr TextId kRankingHelp[2] = {TextId::HelpRankingSwitch, TextId::HelpBackToMainMenu};

constexpr TextId kPlaceLabels[RankingRows] = {
    TextId::RankingPlace1, TextId::RankingPlace2, TextId::RankingPlace3, TextId::RankingPlace4,
    TextId::RankingPlace5, TextId::RankingPlace6, TextId::RankingPlace7, TextId::RankingPlace8,
    TextId::RankingPlace9, TextId::RankingPlace10,
};

constexpr uint32_t kArrowGone = 0x006CA0FF;  // HighlightColor, transparent

static_assert(ranking_widgets::kRowCount == RankingRows);
// First place stands apart: row 0 is at 84 and row 1 at 116, then 24 pixels a row down to 308 for
// row 9.
float RowY(int row) { return row == 0 ? 84.0f : static_cast<float>(116 + 24 * (row - 1)); }

// Fades from yellow at the top to blue at the bottom: row 0 is (255, 255, 111) and row 9 is (111,
// 111, 255). An eleventh row would push blue to 271, past what a colour byte holds.
uint32_t RowColor(int row, int alpha) {
  return PackColor(255 - 16 * row, 255 - 16 * row, 111 + 16 * row, alpha);
}

// The format strings are CP932 too; '%' never occurs inside a two-byte character.
template <typename... Args>
std::string Format(TextId id, Args... args) {
  const std::string& format = Tx(id);
  char text[kWidgetTextSize];
  // Cuts a long text to the widget's size, terminator included. The format is looked up at run
  // time, so the compiler can't check it: the arguments must agree with the text in number, order
  // and type, in every language.
  std::snprintf(text, sizeof text, format.c_str(), args...);
  return text;
}

int32_t Within(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A row as the panel can show it: a damaged or edited file may hold any value,
// and each field is brought into the digits its column has.
RankingRow Shown(const RankingRow& row) {
  // Works on a copy, so the limits affect what is shown and leave the ranking table as it was
  // loaded.
  RankingRow out = row;
  ScoreRecord& r = out.record;
  r.score = Within(r.score, 0, 999999999);
  r.startDay = Within(r.startDay, 1, 99);
  r.dayReached = Within(r.dayReached, 1, 99);
  r.maxCombo = Within(r.maxCombo, 0, 99);
  r.maxChain = Within(r.maxChain, 0, 99);
  r.kills = Within(r.kills, 0, 99999);
  // The highest value is 3,599,999 frames, which FormatRow shows as 999 minutes and 59 seconds;
  // one frame more would need a fourth digit for the minutes.
  r.playFrames = Within(r.playFrames, 0, 1000 * 3600 - 1);
  out.date.year = static_cast<uint16_t>(std::min<int>(out.date.year, 9999));
  out.date.month = static_cast<uint16_t>(Within(out.date.month, 1, 12));
  // The day is limited without regard to the month, so a stored 31 February is shown as it stands.
  out.date.day = static_cast<uint16_t>(Within(out.date.day, 1, 31));
  return out;
}

std::string FormatRow(const RankingRow& stored, int page) {
  // Unused rows leave before any field is read. The empty string fills the leading text argument
  // that the row formats take, which the second page uses to chain its columns.
  if (!(stored.flags & RankingUsed)) return Format(TextId::RankingNoRecord, "");
  const RankingRow row = Shown(stored);
  const ScoreRecord& r = row.record;
  if (page == 0) {
    return Format(TextId::RankingRowScores, "", r.startDay, r.dayReached, r.score, r.maxCombo, r.maxChain);
  }
  std::string text = Format(TextId::RankingRowKills, "", r.kills);
  // The kills text goes in as the leading argument, and Format builds the result in its own buffer
  // before `text` is replaced. Play time is counted at 60 frames a second: 9000 frames give 2
  // minutes and 30 seconds.
  text = Format(TextId::RankingRowTime, text.c_str(), r.playFrames / 3600, (r.playFrames / 60) % 60);
  char date[64];
  std::snprintf(date, sizeof date, "%04d/%02d/%02d", row.date.year, row.date.month, row.date.day);
  text += date;
  // The date is appended outside Format, so the limit that Format keeps has to be applied again,
  // with one byte left for the terminator.
  if (text.size() > kWidgetTextSize - 1) text.resize(kWidgetTextSize - 1);
  return text;
}

const RankingRow* ShownTable() { return menuState.valueA == 0 ? ranking.normal : ranking.endless; }

// After every change of table or page.
void FillRows() {
  char page[16];
  // Pages count from 0 in valueB and from 1 on the screen.
  std::snprintf(page, sizeof page, "%d/2", menuState.valueB + 1);
  WidgetSetText(ranking_widgets::kPage, 0.0f, page);
  const RankingRow* table = ShownTable();
  for (int k = 0; k < RankingRows; ++k) {
    // Lower rows type faster.
    const float speed = 0.5f + 0.08f * static_cast<float>(k);
    WidgetSetText(ranking_widgets::RowText(k), speed, FormatRow(table[k], menuState.valueB));
  }
  // The rest handles the bar on the new record, which is wanted only after a game. RankingClose
  // clears this flag, so it still holds while the player switches table or page.
  if (!(RunFlags & RunReturnedFromGame)) return;
  int newest = -1;
  for (int i = 0; i < RankingRows; ++i) {
    if (table[i].flags & RankingNewest) {
      newest = i;
      break;
    }
  }
  using ranking_widgets::kNewestBar;
  if (newest >= 0) {
    // The bar's centre lies 10 pixels below the row's text position: row 0 at 84 gives 94, and row
    // 3 at 164 gives 102 + 72 = 174.
    WidgetCreate(kNewestBar, 320, newest == 0 ? 94.0f : static_cast<float>(102 + 24 * newest));
    WidgetSetSize(kNewestBar, 580, 20);
    WidgetScale(kNewestBar, 1, 0, 1, 1, 0, 30, -2);
    WidgetColorFade(kNewestBar, PackColor(0, 255, 0, 192), PackColor(255, 255, 255, 64), 30, true);
  } else {
    // The table now shown has no new row, as after switching to the other mode, so the bar
    // flattens and fades out.
    WidgetScaleTo(kNewestBar, 1, 0, 0, 30, -5);
    WidgetColorFadeTo(kNewestBar, PackColor(255, 255, 255, 0), 30, false);
  }
}

void CreateGoldText(int w, float x, float y, const std::string& text, bool shown) {
  WidgetCreate(w, x, y);
  WidgetSetText(w, 0.0f, text);
  if (shown) {
    WidgetColorFade(w, PackColor(255, 224, 128, 0), HeadingGold, 30, false);
  } else {
    // A hidden title fades from transparent gold to the same transparent gold. It exists but can't
    // be seen, ready for RankingUpdate to slide and fade it in.
    WidgetColorFade(w, PackColor(255, 224, 128, 0), PackColor(255, 224, 128, 0), 30, false);
  }
}

void CreateGoldText(int w, float x, float y, TextId text, bool shown) {
  CreateGoldText(w, x, y, Tx(text), shown);
  WidgetSetText(w, 0.0f, text);
}

// The arrow that leaves flashes out wide and flat; the one that remains swells in
// and pulses.
void SwapArrows(int leaving, int staying) {
  WidgetScale(leaving, 1, 1, 10, 0, 0, 20, -5);
  WidgetColorFadeTo(leaving, kArrowGone, 20, false);
  WidgetScale(staying, 1, 2, 1, 1, 0, 30, -2);
  Pulse(staying);
}

}  // namespace

void RankingOpen() {
  using namespace ranking_widgets;
  const bool afterGame = (RunFlags & RunReturnedFromGame) != 0;
  menuState.cursor = ItemSwitchMode;
  menuState.valueB = 0;
  // After an endless game the screen opens on the endless table. This must be set before the
  // titles are created, because it decides which of them is visible.
  menuState.valueA = (RunFlags & RunEndless) ? 1 : 0;

  // The scene started here: the help bar and the version text are this screen's to
  // create, before the help line is written into them.
  if (afterGame) {
    CreateHelpBar();
    CreateVersionText();
  }

  WidgetCreate(kPanel, 320, 220);
  WidgetSetSize(kPanel, 600, 360);
  WidgetColorFade(kPanel, PackColor(0, 0, 0, 0), PackColor(0, 0, 0, 192), 30, false);

  WidgetCreate(kCursorBar, 320, 356);
  WidgetSetSize(kCursorBar, 128, 1);
  Pulse(kCursorBar);

  WidgetCreate(kArrowLeft, 36, 208);
  WidgetSetImage(kArrowLeft, titleImages[TitleImageArrows], 0, 0, 32, 32);
  WidgetSetSize(kArrowLeft, 16, 48);
  WidgetColorFade(kArrowLeft, PackColor(255, 255, 255, 0), kArrowGone, 30, false);  // invisible on page 0
  WidgetCreate(kArrowRight, 604, 208);
  WidgetSetImage(kArrowRight, titleImages[TitleImageArrows], 32, 0, 32, 32);
  WidgetSetSize(kArrowRight, 16, 48);
  Pulse(kArrowRight);

  CreateGoldText(kHeading, 160, 48, TextId::RankingHeading, true);
  CreateGoldText(kNormalTitle, 360, 48, TextId::RankingNormal, menuState.valueA == 0);
  CreateGoldText(kEndlessTitle, 336, 48, TextId::RankingEndless, menuState.valueA == 1);
  // Created empty; FillRows writes the page number.
  CreateGoldText(kPage, 540, 48, "", true);

  for (int k = 0; k < RankingRows; ++k) {
    const float y = RowY(k);
    WidgetCreate(Place(k), 44, y);
    WidgetSetText(Place(k), 0.0f, kPlaceLabels[k]);
    WidgetColorFade(Place(k), RowColor(k, 0), RowColor(k, 255), 30, false);
    WidgetCreate(RowText(k), 100, y);
    WidgetColorFade(RowText(k), RowColor(k, 0), RowColor(k, 255), 30, false);
  }

  // PlaceText works out x from the text itself, so the item stays centred in each language.
  WidgetCreate(kSwitchItem, static_cast<float>(PlaceText(TextId::RankingSwitchMode, 280, TextAlign::Centre)), 336);
  WidgetSetText(kSwitchItem, 0.0f, TextId::RankingSwitchMode);
  Pulse(kSwitchItem);
  WidgetCreate(kBackItem, static_cast<float>(PlaceText(TextId::RankingBack, 296, TextAlign::Centre)), 364);
  WidgetSetText(kBackItem, 0.0f, TextId::RankingBack);
  WidgetColorFade(kBackItem, PackColor(192, 192, 192, 0), ItemGrey, 30, false);

  WriteHelpLine(kRankingHelp[ItemSwitchMode]);

  // Coming from the menu, the panel and the cursor bar unfold; after a game they appear at full
  // size.
  if (!afterGame) {
    WidgetScale(kPanel, 1, 0, 1, 1, 0, 30, -2);
    WidgetScale(kCursorBar, 0, 1, 1, 1, 0, 30, -2);
  }
  // Comes last because it writes into the row and page widgets created above.
  FillRows();
}

void RankingUpdate() {
  using namespace ranking_widgets;
  if (!InputGate()) return;
  // Checked first and returns, so leaving by Back does not also switch, turn a page or move the
  // cursor.
  if (menuState.cursor == ItemBack && ActionPressed(ActionDecide)) {
    RequestScreen(ScreenMainMenu);
    PlaySoundEffect(SeCancel, 0);
    return;
  }
  if (menuState.cursor == ItemSwitchMode && ActionPressed(ActionDecide)) {
    // Flips between 0 and 1. The page in valueB is kept, so the other table opens on the same
    // columns.
    menuState.valueA ^= 1;
    if (menuState.valueA == 0) {
      // The arriving title starts 128 pixels to the left of its place, and the leaving one moves
      // 128 to the right from where it is, so both travel the same way whichever table is chosen.
      WidgetMove(kNormalTitle, 232, 48, 360, 48, 0, 30, -2);
      WidgetColorFadeTo(kNormalTitle, HeadingGold, 30, false);
      WidgetMoveTo(kEndlessTitle, 464, 48, 0, 30, -5);
      WidgetColorFadeTo(kEndlessTitle, PackColor(255, 224, 128, 0), 30, false);
    } else {
      WidgetMoveTo(kNormalTitle, 488, 48, 0, 30, -5);
      WidgetColorFadeTo(kNormalTitle, PackColor(255, 224, 128, 0), 30, false);
      WidgetMove(kEndlessTitle, 208, 48, 336, 48, 0, 30, -2);
      WidgetColorFadeTo(kEndlessTitle, HeadingGold, 30, false);
    }
    FillRows();
    PlaySoundEffect(SeDecide, 0);
  }
  // Pages stop at the ends instead of wrapping. Left is tested before right, so with both pressed
  // on the second page it turns back and then forward again within one frame.
  if (SlotPressedOrRepeat(SlotLeft) && menuState.valueB == 1) {
    menuState.valueB = 0;
    SwapArrows(kArrowLeft, kArrowRight);
    FillRows();
    PlaySoundEffect(SeSelect, 0);
  }
  if (SlotPressedOrRepeat(SlotRight) && menuState.valueB == 0) {
    menuState.valueB = 1;
    SwapArrows(kArrowRight, kArrowLeft);
    FillRows();
    PlaySoundEffect(SeSelect, 0);
  }
  if (ActionPressed(ActionCancel)) {
    RequestScreen(ScreenMainMenu);
    PlaySoundEffect(SeCancel, 0);
    return;
  }
  const int step = VerticalStep();
  if (step == 0) return;
  // Uses the old cursor, so it has to run before StepInt. Adding the cursor to kSwitchItem needs
  // kBackItem to be the very next widget number.
  FadeToGrey(kSwitchItem + menuState.cursor);
  StepInt(&menuState.cursor, 0, 1, step, 1);
  Pulse(kSwitchItem + menuState.cursor);
  WriteHelpLine(kRankingHelp[menuState.cursor]);
  PlaySoundEffect(SeSelect, 0);
  // The bar sits 20 pixels below the chosen item's y: 356 for the item at 336, 384 for the one at
  // 364. It then grows again from zero width.
  WidgetSetPosition(kCursorBar, 320, static_cast<float>(356 + 28 * menuState.cursor));
  WidgetScale(kCursorBar, 0, 1, 1, 1, 0, 30, -2);
}

void RankingClose() {
  using namespace ranking_widgets;
  // Covers the screen by widget number, so a widget added to it needs a slot between kPanel and
  // kBackItem to be faded out.
  for (int w = kPanel; w <= kBackItem; ++w) WidgetFadeOut(w, 30);  // the whole screen
  WidgetScale(kPanel, 1, 1, 1, 0, 0, 30, -5);
  // Without this, the next visit from the menu would count as coming from a game and could open on
  // the endless table.
  RunFlags &= ~(RunReturnedFromGame | RunEndless);
}

}  // namespace nimbrel
