// What the effects, the polygon effects and the stage read of the game scene and
// the settings, kept in one place so they do not depend on the scene's layout.
// The game implements them (game/scene_link.cpp); nothing under effects/ or
// polyfx/ includes a game header.
#pragma once

#include <cstdint>

namespace nimbrel {

bool GamePaused();         // the pause menu is up
int32_t GameHitStop();     // frames of hit pause left
int32_t GameSceneFrame();  // the scene's frame counter
bool GameEvening();
bool GameNight();
bool EffectsSuppressed();  // the settings switch off 3D and polygon effects
bool FrameBufferOff();     // the settings switch off the frame copy refraction reads
// The sun crosses the sky in 2400 battle frames in a normal game at difficulty 2,
// else in 1800.
bool SlowSun();

}  // namespace nimbrel
