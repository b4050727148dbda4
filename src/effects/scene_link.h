// What the effects and the stage read of the game scene and the settings, kept in
// one place so the rest of the subsystem does not depend on the scene's layout.
#pragma once

#include <cstdint>

namespace nimbrel {

bool GamePaused();         // the pause menu is up
int32_t GameHitStop();     // frames of hit pause left
int32_t GameSceneFrame();  // the scene's frame counter
bool GameEvening();
bool GameNight();
bool EffectsSuppressed();  // the settings switch off 3D and polygon effects
// The sun crosses the sky in 2400 battle frames in a normal game at difficulty 2,
// else in 1800.
bool SlowSun();

}  // namespace nimbrel
