/*
 * Keeps a fixed table of sound-effect buffers, fills its slots from WAV files and plays them with
 * pan and volume. InitSound has to open the audio device before anything can load; PlayMusic takes
 * the same device from the shared sound state. Playing, stopping and volume changes look their
 * buffer up through one checked accessor, so without a device or a loaded sound they do nothing.
 * ShutdownSound ends music and effects before it closes the device.
 */
#include "sound/sound_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "archive/pac_archive.h"
#include "files/texts.h"
#include "fs/file_system.h"
#include "platform/audio.h"
#include "platform/platform.h"
#include "sound/music.h"
#include "sound/wav.h"

namespace nimbrel {

const char* const MenuSoundEffectNames[] = {"SELECT", "DECIDE", "CANCEL", ""};
// The order fixes the slots, since LoadSoundEffectList counts up from its first id: starting at 3,
// FOOT1 lands in slot 3 and ENERGY in slot 22.
const char* const GameSoundEffectNames[] = {
    "FOOT1",   // 3
    "FOOT2",   // 4
    "FOOT3",   // 5
    "FOOT4",   // 6
    "DOWN",    // 7
    "DOWN2",   // 8
    "SWING1",  // 9
    "SWING2",  // 10
    "SLASH1",  // 11
    "SLASH2",  // 12
    "SLASH3",  // 13
    "SLASH4",  // 14
    "BLOW1",   // 15
    "BLOW2",   // 16
    "BOMB1",   // 17
    "WHISTLE", // 18
    "DORA",    // 19
    "EX",      // 20
    "SONIC",   // 21
    "ENERGY",  // 22
    "",
};

SoundState sound = {nullptr, nullptr, {}, 1.0f, 1};

namespace {

// The output mixes 16-bit stereo at 22050 Hz.
constexpr AudioFormat kPrimaryFormat = {kAudioFormatPcm, 2, 22050, 88200, 4, 16};

bool errorShown = false;

// Null means no device, a slot out of range or an empty slot; callers treat all three alike.
AudioBuffer* Slot(int slot) {
  if (!sound.device || slot < 0 || slot >= kSoundEffectSlots) return nullptr;
  return sound.slots[slot];
}

// Does no range check, and needs the device still set: without one the pointer is cleared but no
// buffer is released.
void ReleaseSlot(int slot) {
  if (sound.slots[slot] && sound.device) sound.device->ReleaseBuffer(sound.slots[slot]);
  sound.slots[slot] = nullptr;
}

}  // namespace

int InitSound(Window* window) {
  sound.window = window;
  if (sound.device) {
    for (int i = 0; i < kSoundEffectSlots; ++i) ReleaseSlot(i);
  }
  // Stays null until Open succeeds, so after a failure later loads and plays return early.
  sound.device = nullptr;
  AudioDevice* device = platform.audio;
  if (!device || !device->Open(kPrimaryFormat)) {
    if (window && !errorShown) window->MessageBox(TxUtf8(TextId::MessageErrorTitle), TxUtf8(TextId::MessageNoSound));
    errorShown = true;
    return 0;
  }
  sound.device = device;
  for (AudioBuffer*& s : sound.slots) s = nullptr;
  return 1;
}

void ShutdownSound() {
  // Music goes first because its workers still use buffers that belong to the device closed below.
  StopAllMusic();
  for (int i = 0; i < kSoundEffectSlots; ++i) ReleaseSlot(i);
  if (sound.device) sound.device->Close();
  sound.device = nullptr;
  errorShown = false;  // a later start-up is a new one and may tell again
}

int LoadSoundEffect(int slot, const char* path) {
  if (slot < 0 || slot >= kSoundEffectSlots) return 0;
  // The old sound goes before the new file is read, so a failed load leaves the slot empty.
  ReleaseSlot(slot);
  if (!sound.device || !path) return 0;
  std::vector<uint8_t> bytes;
  WavSound wav;
  if (!ReadWholeFile(path, bytes)) return 0;
  if (!ParseWav(bytes.data(), bytes.size(), &wav)) {
    ReportRefusedFile(path, "it is not a WAV sound the game can play, or it is damaged");
    return 0;
  }
  const AudioBufferDesc desc = {BufferCtrlFrequency | BufferCtrlPan | BufferCtrlVolume, wav.dataSize, wav.format};
  AudioBuffer* buffer = sound.device->CreateBuffer(desc);
  if (!buffer) return 0;
  void* p1 = nullptr;
  void* p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  if (!buffer->Lock(0, wav.dataSize, &p1, &n1, &p2, &n2)) {
    sound.device->ReleaseBuffer(buffer);
    return 0;
  }
  std::memcpy(p1, bytes.data() + wav.dataOffset, n1);
  if (n2) std::memcpy(p2, bytes.data() + wav.dataOffset + n1, n2);
  buffer->Unlock();
  sound.slots[slot] = buffer;
  // A new buffer has not seen earlier SetSoundEffectVolume calls, so it takes the current scale
  // here.
  ApplySoundEffectVolume(slot);
  return 1;
}

int LoadSoundEffectList(const char* const* names, int firstId) {
  if (!names) return 0;
  // The archive's members are readable under "DATA/SE/" while it is open; loose
  // files there are read just the same.
  PacArchive archive("DATA/SE.pac");
  archive.Extract("\\*.*");
  int loaded = 0;
  int id = firstId;
  // The list ends at a name whose first character is NUL. The id advances even when a load fails,
  // so a missing file does not shift later sounds.
  for (const char* const* name = names; **name; ++name, ++id) {
    const std::string path = std::string("DATA/SE/") + *name + ".WAV";
    loaded += LoadSoundEffect(id, path.c_str());
  }
  archive.Close();
  return loaded;
}

void PlaySoundEffectPan(int slot, float pan, int loop) {
  AudioBuffer* buffer = Slot(slot);
  if (!sound.effectsEnabled || !buffer) return;
  // Beyond full left or right the pan stays at the side; NaN centres.
  pan = std::isnan(pan) ? 0.0f : (pan < -1.0f ? -1.0f : (pan > 1.0f ? 1.0f : pan));
  buffer->Stop();
  buffer->SetCurrentPosition(0);
  buffer->SetPan(int32_t(pan * 10000.0f));
  buffer->Play(loop != 0);
}

void PlaySoundEffect(int slot, int loop) { PlaySoundEffectPan(slot, 0.0f, loop); }

// Screen x 320 gives pan 0, and x 960 gives 0.75 - 0.25 = 0.5, which is passed to SetPan as 5000.
void PlaySoundEffectAt(int slot, const Vec3* pos, int loop) {
  if (!pos) return;
  int32_t screen[2];
  WorldToScreen(screen, pos);
  // (x - 320) / 1280: the screen's edges pan a quarter of the way to each side.
  float pan = float(screen[0]) * 0.00078125f - 0.25f;
  if (pan < -1.0f) pan = -1.0f;
  if (pan > 1.0f) pan = 1.0f;
  PlaySoundEffectPan(slot, pan, loop);
}

void StopSoundEffect(int slot) {
  if (AudioBuffer* buffer = Slot(slot)) buffer->Stop();
}

void StopAllSoundEffects() {
  for (int i = 0; i < kSoundEffectSlots; ++i) StopSoundEffect(i);
}

void ApplySoundEffectVolume(int slot) {
  AudioBuffer* buffer = Slot(slot);
  if (!buffer) return;
  // The scale through a 0..255 level; 0.003921569 is 1/255 as a float. About -10 dB
  // for each halving.
  const float scale = sound.effectVolume >= 0.0f ? std::min(sound.effectVolume, 1.0f) : 0.0f;  // NaN too
  const float d = 255.0f * scale * 0.003921569f;
  int32_t volume = kAudioVolumeMin;
  // A scale of 0.25 gives log10 of about -0.602 and so -2000, or -20 dB. Below 0.002 the minimum
  // stands, which also keeps zero out of log10.
  if (d >= 0.002f) volume = int32_t(std::log10(d) * 3322.0001220703125f);
  buffer->SetVolume(volume);
}

void SetSoundEffectVolume(float scale) {
  sound.effectVolume = scale;
  for (int i = 0; i < kSoundEffectSlots; ++i) ApplySoundEffectVolume(i);
}

// Checked only when a sound starts; one already playing, looped or not, goes on.
void SetSoundEffectsEnabled(uint8_t flag) { sound.effectsEnabled = flag; }

}  // namespace nimbrel
