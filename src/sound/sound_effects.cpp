#include "sound/sound_effects.h"

namespace nimbrel {

const char* const MenuSoundEffectNames[] = {"SELECT", "DECIDE", "CANCEL", ""};
const char* const GameSoundEffectNames[] = {
    "FOOT1", "FOOT2",  "FOOT3",  "FOOT4",  "DOWN",  "DOWN2",   "SWING1", "SWING2", "SLASH1", "SLASH2", "SLASH3",
    "SLASH4", "BLOW1", "BLOW2", "BOMB1", "WHISTLE", "DORA", "EX", "SONIC", "ENERGY", ""};

SoundState sound = {nullptr, nullptr, {}, 1.0f, 1, 1, 1.0f};

int InitSound(Window*) { return 0; }
void ShutdownSound() {}
int LoadSoundEffect(int, const char*) { return 0; }
int LoadSoundEffectList(const char* const*, int) { return 0; }
void PlaySoundEffectPan(int, float, int) {}
void PlaySoundEffect(int, int) {}
void PlaySoundEffectAt(int, const Vec3*, int) {}
void StopSoundEffect(int) {}
void StopAllSoundEffects() {}
void ApplySoundEffectVolume(int) {}
void SetSoundEffectVolume(float scale) { sound.effectVolume = scale; }
void SetSoundEffectsEnabled(uint8_t flag) { sound.effectsEnabled = flag; }

}  // namespace nimbrel
