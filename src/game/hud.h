// The HUD of a game (day, mode, score roll, notices, life and bomber bars, the
// report panels) and the pause with its panel.
#pragma once

#include <cstdint>

namespace nimbrel {

struct Texture;

struct Hud {
  int32_t noticeKind;     // NoticeKind of the last hit notice
  int32_t displayedScore; // rolls toward the game score
  float scoreAlpha;       // 1 after HudInit
  float resultsFade;      // 0..1
  float allClearFade;     // 0..1
  int32_t noticeTimer;
  int32_t noticeValue;
  int32_t chainTimer;
  int32_t chainValue;
  float hudPhase;         // 0 <= hudPhase < 256; scrolls the gauge textures
};
extern Hud hud;

constexpr int kHudImages = 5;
// INTERFACE01..05; the last two are the endless finale picture.
extern Texture* hudImages[kHudImages];

// Bit of PauseState::flags.
constexpr uint32_t PausePanelShown = 1u << 3;

struct PauseState {
  uint32_t flags;   // PausePanelShown
  int32_t frames;   // pause updates; pulses the panel
};
extern PauseState pauseState;

void HudInit();
void HudFree();
void HudUpdate();
void HudDraw();

void EnterPause();
void PauseInput();
void LeavePause();
void PauseDraw();

}  // namespace nimbrel
