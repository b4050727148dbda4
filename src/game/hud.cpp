#include "game/hud.h"

namespace nimbrel {

Hud hud;
Texture* hudImages[kHudImages];
PauseState pauseState;

void HudInit() {}
void HudFree() {}
void HudUpdate() {}
void HudDraw() {}
void EnterPause() {}
void PauseInput() {}
void LeavePause() {}
void PauseDraw() {}

}  // namespace nimbrel
