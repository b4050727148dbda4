#include "game/game.h"

#include "files/settings.h"
#include "platform/gfx.h"
#include "platform/platform.h"

namespace nimbrel {

GameState gameState;
uint32_t RunFlags;
int32_t sceneFrame;

int32_t EffectiveDifficulty() {
  if (RunFlags & Endless) return 4;
  int32_t d = SettingsDifficulty();
  return (d >= 2 && d <= 4) ? d : 2;
}

int32_t EndlessDayBonus(int32_t) { return 0; }

void GameInit(int32_t startDay) {
  gameState = GameState{};
  gameState.day = startDay;
  sceneFrame = 0;
  RunFlags &= ~uint32_t{ReturnedFromGame};
}

void GameUpdate() { ++sceneFrame; }

void GameDraw() {
  if (platform.device) platform.device->Clear(gfx::ClearTarget | gfx::ClearZBuffer, 0xFF000000, 1.0f);
}

void GameTeardown() {}

void UpdatePhase() {}

}  // namespace nimbrel
