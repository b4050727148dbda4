// Minimal scene until the game scene lands.
#include "game/game.h"

#include "platform/gfx.h"
#include "platform/platform.h"

namespace nimbrel {

GameState gameState;
uint32_t RunFlags;
int32_t sceneFrame;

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

}  // namespace nimbrel
