/*
 * Keeps and draws the on-screen readouts of a game, and runs its pause. HudInit clears the record
 * and loads the pictures, HudUpdate then moves the rolling score, timers, fades and texture
 * scroll, and HudDraw picks what to show from the game phase and those values. The drawing code
 * changes none of them, so all animation comes from HudUpdate or from the scene and pause frame
 * counters. The pause is a flag in the game state plus a panel bit of its own: EnterPause sets
 * both, PauseInput handles the buttons and LeavePause clears both.
 */
#include "game/hud.h"

#include <cmath>
#include <cstdio>

#include "archive/pac_archive.h"
#include "common/math.h"
#include "common/text.h"
#include "files/texts.h"
#include "files/settings.h"
#include "game/game.h"
#include "game/scoring.h"
#include "input/input.h"
#include "player/player.h"
#include "render/font.h"
#include "game/pad_glyphs.h"
#include "render/texture.h"
#include "sound/music.h"
#include "sound/sound_effects.h"

namespace nimbrel {

Hud hud;
Texture* hudImages[kHudImages];
PauseState pauseState;

namespace {

const char* const kHudImagePaths[kHudImages] = {
    "DATA/IMAGE/2D/INTERFACE01",  // frames, digits, gauge caps
    "DATA/IMAGE/2D/INTERFACE02",  // life bar
    "DATA/IMAGE/2D/INTERFACE03",  // bomber bar
    "DATA/IMAGE/2D/INTERFACE04",  // endless finale, left
    "DATA/IMAGE/2D/INTERFACE05",  // endless finale, right
};

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kYellow = 0xFFFFFF00;
constexpr int32_t kAlphaMode = 16;
// 3000 life fills 512 pixels.
constexpr float kLifePixels = 0.170667f;
// A full gauge of 100 gives 170 pixels, the width of the frame's middle piece in DrawBomber.
constexpr float kGaugePixels = 1.7f;
// The life bar grows to both sides of this x: with a maximum of 3000 it is 512 wide and starts at
// 332 - 256 = 76.
constexpr int kLifeBarCentre = 332;

bool Pressed(GameAction action) { return GetActionState(action) == ButtonPressed; }

void Sprite(int x, int y, int w, int h, const Texture* tex, int sx, int sy, int sw, int sh, int32_t mode = kAlphaMode,
            uint32_t color = kWhite) {
  DrawSpriteBlend(x, y, w, h, tex, sx, sy, sw, sh, mode, color);
}

int Trunc(float v) { return static_cast<int>(v); }

// Alpha must lie in 0..255; a larger value would lose its high bits in the shift, so 256 would
// come out as 0.
uint32_t WithAlpha(uint32_t rgb, int alpha) { return (static_cast<uint32_t>(alpha) << 24) | (rgb & 0xFFFFFF); }

// |sin| of the sine table at a degree angle, scaled and truncated.
int PulseOf(float degrees, float scale) { return std::abs(Trunc(SinDeg(degrees) * scale)); }

// Both notices blink between two colours every 4 frames.
uint32_t NoticeColor(int32_t timer) { return timer % 8 > 3 ? 0xFFC0FFC0 : 0xFFFFFFC0; }

// The icon of an input slot in the common image, or the pad's glyph while the
// pad was used last.
void SlotIcon(int slot, int x, int y) {
  if (DrawPadGlyph(slot, x, y, 24)) return;
  // Icons are 24 pixels apart starting from slot 4. Slot 14 gives x 240 in the top row; slot 15
  // gives x 264 and switches to the row at y 24, with x still counting on.
  const int sx = (slot - 4) * 24;
  Sprite(x, y, 24, 24, commonImage, sx, sx > 240 ? 24 : 0, 24, 24);
}

void DrawDay(const Texture* tex) {
  Sprite(16, 8, 192, 32, tex, 64, 128, 192, 32);
  const Texture* english = effectImages[kEnglishWordsImage];
  if (EnglishShown() && english) {
    // "DAY 12": the word first, the digits after it from the left.
    Sprite(22, 8, 64, 32, english, 0, 64, 64, 32);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", gameState.day + 1);
    // The terminator is not a digit, so a one-digit day ends the loop early. The highest endless
    // day, index 98, shows as 99 and still fits two digits.
    for (int i = 0; i < 2 && digits[i] >= '0' && digits[i] <= '9'; ++i) {
      Sprite(76 + 22 * i, 8, 24, 32, tex, 24 * (digits[i] - '0'), 96, 24, 24);
    }
    return;
  }
  Sprite(72, 8, 64, 32, tex, 192, 192, 64, 32);
  char text[16];
  // Padding to two places keeps the units in the right-hand column: day index 2 becomes " 3", the
  // space is skipped and the 3 lands at x 62.
  std::snprintf(text, sizeof text, "%2d", gameState.day + 1);
  const int xs[2] = {40, 62};
  for (int i = 0; i < 2 && text[i]; ++i) {
    if (text[i] >= '0' && text[i] <= '9') Sprite(xs[i], 8, 24, 32, tex, 24 * (text[i] - '0'), 96, 24, 24);
  }
}

void DrawScore(const Texture* tex) {
  Sprite(410, 14, 192, 32, tex, 0, 192, 192, 32);
  // The negative source width runs from x 256 back to 64, which is the same piece DrawDay uses as
  // its frame, taken from the other side.
  Sprite(432, 8, 192, 32, tex, 256, 128, -192, 32);
  const bool nine = hud.displayedScore >= 100000000;
  char text[16];
  std::snprintf(text, sizeof text, nine ? "%9d" : "%8d", hud.displayedScore);
  // Nine digits start one 14-pixel step further left, so the last digit stays at x 578 in both
  // cases.
  int x = nine ? 466 : 480;
  const uint32_t digit = WithAlpha(0xFFFFFF, Trunc(hud.scoreAlpha * 255.0f));
  const uint32_t blank = WithAlpha(0xFFFFFF, Trunc(hud.scoreAlpha * 64.0f));
  for (const char* c = text; *c; ++c, x += 14) {
    if (*c >= '0' && *c <= '9') {
      Sprite(x, 20, 20, 24, tex, 24 * (*c - '0'), 72, 24, 24, kAlphaMode, digit);
    } else {
      // Padding is drawn as a faint zero at about a quarter of the digits' alpha: a score of 1234
      // shows four faint zeros before its own digits.
      Sprite(x, 20, 20, 24, tex, 0, 72, 24, 24, kAlphaMode, blank);
    }
  }
}

void DrawNotices() {
  char text[64];
  if (hud.noticeTimer > 0) {
    // The points in the notice are worked out again for display and pay nothing. A combo of 12
    // hits reads 14400, the sum CloseCombo has added, so the combo rate must stay equal to
    // kComboHitPoints in scoring.cpp.
    const int32_t rate = (hud.noticeKind & NoticeCombo) ? 1200 : 2000;
    std::snprintf(text, sizeof text, Tx(TextId::NoticeHits).c_str(), hud.noticeValue, hud.noticeValue * rate);
    DrawTextAll(text, 482, 46, 0.75f, kAlphaMode, NoticeColor(hud.noticeTimer));
  }
  if (hud.chainTimer > 0) {
    std::snprintf(text, sizeof text, Tx(TextId::NoticeChain).c_str(), ChainTotal(hud.chainValue));
    DrawTextAll(text, 504, 116, 1.0f, kAlphaMode, NoticeColor(hud.chainTimer));
  }
}

void DrawLife(const Texture* tex) {
  const int w = Trunc(static_cast<float>(gameState.flowerLifeMax) * kLifePixels);
  const int left = kLifeBarCentre - w / 2;
  // At 700 life or less a red glow pulses behind the bar; it is drawn first so that the frame and
  // the fill lie over it.
  if (gameState.flowerLife <= 700) {
    DrawRect(left, 432, w, 12, kAlphaMode, WithAlpha(0xFF0000, PulseOf(4.0f * static_cast<float>(sceneFrame), 128)));
  }
  Sprite(300 - w / 2, 420, 32, 32, tex, 0, 224, 32, 32);
  Sprite(left, 420, w, 32, tex, 32, 224, 31, 32);
  Sprite(kLifeBarCentre + w / 2, 420, 32, 32, tex, 64, 224, 32, 32);

  // An eaten-out flower draws no bar rather than a mirrored one.
  const int l = gameState.flowerLife > 0 ? Trunc(static_cast<float>(gameState.flowerLife) * kLifePixels) : 0;
  const bool invincible = (player.flags & PlayerInvincible) != 0;
  const int p = Trunc(hud.hudPhase);
  // The fill is two layers of the same texture scrolled in different directions, the second
  // blended over the first. Only the width follows the life, and the tint turns yellow while the
  // player is invincible.
  Sprite(left, 432, l, 12, hudImages[1], p, p, l / 2, 16, kAlphaMode, invincible ? 0x80FFFF00 : 0x80FFFFFF);
  Sprite(left, 432, l, 12, hudImages[1], Trunc(144.0f - hud.hudPhase), Trunc(144.0f + hud.hudPhase), l / 2, 16,
         invincible ? BlendAdd : BlendDodge, invincible ? 0xFFFFFF00 : 0xFFFFFFFF);

  // Endless results: the share the next day's bonus will refill, right after the bar.
  if (gameState.phase == PhaseDayResults && (RunFlags & RunEndless) && gameState.day < 98) {
    // The bonus is asked for the next day's index, which is why the last day, index 98, is left
    // out above. It is then cut to the free room, so the preview cannot run past the end of the
    // bar: with 2900 of 3000 life, at most 100 is shown.
    int32_t gain = EndlessDayBonus(gameState.day + 1);
    const int32_t room = gameState.flowerLifeMax - (gameState.flowerLife > 0 ? gameState.flowerLife : 0);
    if (gain > room) gain = room;
    const int g = gain > 0 ? Trunc(static_cast<float>(gain) * kLifePixels) : 0;
    if (g <= 0) return;
    const float f = static_cast<float>(sceneFrame);
    const uint32_t color = PackColor(PulseOf(2.0f * f, 255), PulseOf(3.0f * f, 255), 255,
                                     Trunc(hud.resultsFade * 255.0f));
    Sprite(left + l, 432, g, 12, hudImages[1], p, p, g / 2, 16, BlendAdd, color);
  }
}

void DrawBomber(const Texture* tex) {
  Sprite(215, 434, 32, 32, tex, 96, 224, 32, 32);
  Sprite(247, 434, 170, 32, tex, 128, 224, 31, 32);
  Sprite(417, 434, 32, 32, tex, 160, 224, 32, 32);
  const int g = Trunc(player.bomberGauge * kGaugePixels);
  const int sy = Trunc(-hud.hudPhase);
  Sprite(247, 446, g, 12, hudImages[2], Trunc(hud.hudPhase), sy, g / 2, 16, kAlphaMode, 0x80FFFFFF);
  Sprite(247, 446, g, 12, hudImages[2], Trunc(32.0f - hud.hudPhase), sy, g / 2, 16, BlendDodge, kWhite);
  // Only a full gauge gets the extra flashing layer, laid over the fill.
  if (player.bomberGauge >= 100.0f) {
    DrawRect(247, 446, g, 12, BlendAdd, WithAlpha(0xFFFFFF, PulseOf(4.0f * static_cast<float>(sceneFrame), 128)));
  }
}

}  // namespace

void HudInit() {
  // Frees the pictures of an earlier game before their pointers are overwritten. On the first run
  // the pointers are still null.
  HudFree();
  // The shown score restarts at 0 and the notices and fades are off. The score's alpha must be set
  // afterwards, or the digits would be fully transparent.
  hud = Hud{};
  hud.scoreAlpha = 1.0f;
  PacArchive archive("DATA/Image.pac");
  archive.Extract("\\2D\\*.*");
  for (int i = 0; i < kHudImages; ++i) hudImages[i] = LoadTexture(kHudImagePaths[i]);
}

void HudFree() {
  // Taken by reference so that the array slot itself is cleared and a second call does not free
  // the same texture again.
  for (Texture*& image : hudImages) {
    FreeTexture(image);
    image = nullptr;
  }
}

void HudUpdate() {
  const int32_t score = gameState.gameRecord.score;
  // Moves a twentieth of the gap per update, truncated: a gap of 1000 gives 50. Below 20 the step
  // becomes 0, so the line after next adds single points; without it the roll would stop short of
  // the score.
  const int32_t step = Trunc(static_cast<float>(hud.displayedScore - score) * -0.05f);
  hud.displayedScore += step;
  if (step == 0 && hud.displayedScore < score) ++hud.displayedScore;

  StepInt(&hud.noticeTimer, 0, 9999, -1, 0);
  StepInt(&hud.chainTimer, 0, 9999, -1, 0);

  // The panel stays hidden for the first 90 frames of the phase, then takes 60 updates to fade in.
  // The reset in the other branch makes the next day's results start invisible again.
  if (gameState.phase == PhaseDayResults && gameState.phaseTimer > 90) {
    StepFloat(&hud.resultsFade, 0.0f, 1.0f, 1.0f / 60.0f, 0);
  } else {
    hud.resultsFade = 0.0f;
  }
  if (gameState.phase == PhaseAllClear && gameState.phaseTimer > 250) {
    StepFloat(&hud.allClearFade, 0.0f, 1.0f, 1.0f / 60.0f, 0);
  } else {
    hud.allClearFade = 0.0f;
  }
  // At 0.25 per update, one pass over the range takes 1024 updates.
  StepFloat(&hud.hudPhase, 0.0f, 256.0f, 0.25f, 1);
}

void HudDraw() {
  // The all-clear and finale panels replace the normal readouts, hence the returns. The day
  // results are drawn at the end instead, over the bars, which stay visible.
  switch (gameState.phase) {
    case PhaseOpening: return;
    case PhaseAllClear: DrawAllClearPanel(hud.allClearFade); return;
    case PhaseEndlessFinale: DrawEndlessFinalePanel(); return;
    default: break;
  }
  const Texture* tex = hudImages[0];
  DrawDay(tex);
  if (RunFlags & RunEndless) {
    DrawTextAll(Tx(TextId::HudEndless), 128, 20, 0.8f, kAlphaMode, 0xFFFF8080);
  } else {
    DrawTextAll(Tx(TextId::HudNormal), 128, 20, 0.8f, kAlphaMode, 0xFFFFFFC0);
  }
  DrawScore(tex);
  DrawNotices();
  DrawLife(tex);
  DrawBomber(tex);
  if (gameState.phase == PhaseDayResults) DrawDayResultsPanel(hud.resultsFade);
}

// The music keeps playing at half the settings volume until LeavePause restores it. The frame
// counter is not reset, so the panel's pulse carries on from the last pause.
void EnterPause() {
  gameState.flags |= GameFlagPaused;
  pauseState.flags |= PausePanelShown;
  PlaySoundEffect(SeDecide, 0);
  SetMusicVolume(gameState.music, nullptr, SettingsMusicVolume() * 0.5f);
}

// Attack only hides or shows the panel and the game stays paused. The invincibility switch works
// only once endless day 98 is on record, the same test PauseDraw uses to show its box; change the
// two together.
void PauseInput() {
  if (Pressed(ActionAttack)) pauseState.flags ^= PausePanelShown;
  if (Pressed(ActionJump) && settings.maxEndlessDay >= 98) player.flags ^= PlayerInvincible;
  if (Pressed(ActionPause)) LeavePause();
  ++pauseState.frames;
}

void LeavePause() {
  gameState.flags &= ~GameFlagPaused;
  pauseState.flags &= ~PausePanelShown;
  PlaySoundEffect(SeDecide, 0);
  SetMusicVolume(gameState.music, nullptr, SettingsMusicVolume());
}

void PauseDraw() {
  // Both bits are needed: with the panel hidden, the paused picture is left undimmed.
  if (!(gameState.flags & GameFlagPaused) || !(pauseState.flags & PausePanelShown)) return;
  const float f = static_cast<float>(pauseState.frames);
  DrawRect(0, 0, 640, 480, kAlphaMode, 0x80000000);
  DrawRect(222, 192, 200, 96, kAlphaMode, PackColor(0, 0, PulseOf(f, 128), 128));
  DrawTextAll(Tx(TextId::PauseTitle), PlaceText(TextId::PauseTitle, 302, TextAlign::Centre), 200, 1.0f, kAlphaMode,
              kWhite);
  DrawTextAll(Tx(TextId::PauseHelpToggle), 230, 224, 1.0f, kAlphaMode, kYellow);
  DrawTextAll(Tx(TextId::PauseResume), 230, 244, 1.0f, kAlphaMode, kYellow);
  DrawTextAll(Tx(TextId::PauseToTitle), 230, 264, 1.0f, kAlphaMode, kYellow);
  SlotIcon(settings.buttonMap[ActionAttack], 380, 222);
  SlotIcon(settings.buttonMap[ActionPause], 380, 242);
  // This icon does not go through the button map as the two above do: it is the pad's back button,
  // or a fixed cell of the common image when no glyph can be drawn.
  if (!DrawPadGlyph(SlotPadBack, 380, 262, 24)) Sprite(380, 262, 24, 24, commonImage, 0, 48, 24, 24);
  if (settings.maxEndlessDay >= 98) {
    DrawRect(350, 120, 200, 56, kAlphaMode, PackColor(128, PulseOf(2.0f * f, 128), 0, 128));
    DrawTextAll(Tx(TextId::PauseInvincible), 358, 128, 1.0f, kAlphaMode, kYellow);
    DrawTextAll(Tx((player.flags & PlayerInvincible) ? TextId::PauseInvincibleOn : TextId::PauseInvincibleOff), 358, 128,
                1.0f, kAlphaMode, kYellow);
    DrawTextAll(Tx(TextId::PauseInvincibleSwitch), 358, 148, 1.0f, kAlphaMode, kYellow);
    SlotIcon(settings.buttonMap[ActionJump], 494, 146);
  }
}

}  // namespace nimbrel
