// Sound effects: 32 numbered slots, each holding one static buffer loaded from an
// uncompressed PCM WAV. Playing an effect restarts its one buffer, so an effect
// never overlaps itself.
#pragma once

#include <cstdint>

#include "common/math.h"

namespace nimbrel {

class Window;
class AudioDevice;
class AudioBuffer;

constexpr int kSoundEffectSlots = 32;

// Slot numbers of the effects the game loads.
enum SoundEffectId : int {
  SeSelect = 0,
  SeDecide = 1,
  SeCancel = 2,
  SeFoot1 = 3,
  SeFoot2 = 4,
  SeFoot3 = 5,
  SeFoot4 = 6,
  SeDown = 7,
  SeDown2 = 8,
  SeSwing1 = 9,
  SeSwing2 = 10,
  SeSlash1 = 11,
  SeSlash2 = 12,
  SeSlash3 = 13,
  SeSlash4 = 14,
  SeBlow1 = 15,
  SeBlow2 = 16,
  SeBomb1 = 17,
  SeWhistle = 18,
  SeDora = 19,
  SeEx = 20,
  SeSonic = 21,
  SeEnergy = 22,
};

// The two name lists, each ended by an empty string. The menu list goes to ids 0..2
// once at start-up; the game list to ids 3..22 at each game start.
extern const char* const MenuSoundEffectNames[];
extern const char* const GameSoundEffectNames[];

// Process-wide sound-effect state (the music's sits in music.h). `device` is null when no audio output could be opened;
// every sound and music operation then does nothing.
struct SoundState {
  AudioDevice* device;
  Window* window;
  AudioBuffer* slots[kSoundEffectSlots];
  float effectVolume;  // 0..1 in use
  uint8_t effectsEnabled;
};
extern SoundState sound;

// Opens the audio output (platform.audio). Returns 1, or 0 after showing the error
// box on the window (when there is one); the game then runs silent.
int InitSound(Window* window);
// Stops every music stream, empties every slot and closes the output (process exit).
void ShutdownSound();

// Replaces the slot's buffer with the WAV file's sound; 1 on success, 0 (slot empty)
// on any failure.
int LoadSoundEffect(int slot, const char* path);
// Opens "DATA/SE.pac", extracts it and loads each named "DATA/SE/<name>.WAV" into
// consecutive slots from firstId, then closes the archive. Returns how many loaded.
int LoadSoundEffectList(const char* const* names, int firstId);

void PlaySoundEffectPan(int slot, float pan, int loop);  // pan -1 left .. 1 right
void PlaySoundEffect(int slot, int loop);
void PlaySoundEffectAt(int slot, const Vec3* pos, int loop);  // pan from the screen x
void StopSoundEffect(int slot);
void StopAllSoundEffects();  // when a game scene ends
void ApplySoundEffectVolume(int slot);
void SetSoundEffectVolume(float scale);
void SetSoundEffectsEnabled(uint8_t flag);

}  // namespace nimbrel
