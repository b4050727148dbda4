// Minimal scene until the title scene lands.
#include "title/title.h"

#include "game/game.h"
#include "platform/gfx.h"
#include "platform/platform.h"

namespace nimbrel {

void TitleInit() {
  gameState = GameState{};
  sceneFrame = 0;
}

void TitleUpdate() { ++sceneFrame; }

void TitleDraw() {
  if (platform.device) platform.device->Clear(gfx::ClearTarget | gfx::ClearZBuffer, 0xFF203050, 1.0f);
}

void TitleTeardown() {}

}  // namespace nimbrel
