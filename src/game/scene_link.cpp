/*
 * Answers the effects code's questions about the running game and the settings through plain
 * getters. Each call reads the current globals afresh, so nothing is cached and an answer can
 * change between frames.
 */
#include "effects/scene_link.h"

#include "files/settings.h"
#include "game/game.h"

namespace nimbrel {

bool GamePaused() { return (gameState.flags & GameFlagPaused) != 0; }
int32_t GameHitStop() { return gameState.hitStop; }
int32_t GameSceneFrame() { return sceneFrame; }
bool GameEvening() { return (gameState.flags & GameFlagEvening) != 0; }
bool GameNight() { return (gameState.flags & GameFlagNight) != 0; }
bool EffectsSuppressed() { return (settings.configFlags & FlagNoEffects) != 0; }
bool FrameBufferOff() { return (settings.configFlags & FlagNoFrameBuffer) != 0; }
bool SlowSun() { return EffectiveDifficulty() == 2; }

}  // namespace nimbrel
