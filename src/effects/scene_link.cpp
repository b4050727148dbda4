#include "effects/scene_link.h"

#include "files/settings.h"
#include "game/game.h"

namespace nimbrel {

namespace {
// Bits of the game flags that the game scene sets as the day goes on.
constexpr int32_t kEveningBit = 1 << 5;
constexpr int32_t kNightBit = 1 << 6;
}  // namespace

bool GamePaused() { return (gameState.flags & Paused) != 0; }
int32_t GameHitStop() { return gameState.hitStop; }
int32_t GameSceneFrame() { return sceneFrame; }
bool GameEvening() { return (gameState.flags & kEveningBit) != 0; }
bool GameNight() { return (gameState.flags & kNightBit) != 0; }
bool EffectsSuppressed() { return (settings.configFlags & FlagNoEffects) != 0; }
bool SlowSun() {
  int32_t difficulty = (RunFlags & Endless) ? 4 : settings.difficulty;
  return difficulty == 2;
}

}  // namespace nimbrel
