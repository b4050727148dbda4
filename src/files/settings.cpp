#include "files/settings.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "files/ranking.h"
#include "files/whole_file.h"
#include "input/input.h"
#include "sound/music.h"
#include "sound/sound_effects.h"

namespace nimbrel {

static_assert(std::endian::native == std::endian::little,
              "the settings and ranking records are stored in memory order");

Settings settings;

void SetDefaultSettings(Settings& s) {
  std::memset(&s, 0, sizeof s);
  s.mark = 300;
  s.configFlags = 0;
  std::memcpy(s.buttonMap, DefaultButtonMap, sizeof s.buttonMap);
  s.windowSize = 5;
  s.musicVolume = 1.0f;
  s.effectVolume = 1.0f;
  s.debugFlags = 0;
  s.maxEndlessDay = 0;
  s.difficulty = 2;
  s.gameStartValue = 2;
  s.reserved68 = 2;
  s.reserved72 = 1;
}

void LoadSettingsAndRanking() {
  // A short file takes the bytes it has; the rest reads as zero, not as defaults.
  std::memset(&settings, 0, sizeof settings);
  if (!ReadWholeFile(SettingsPath, &settings, sizeof settings)) {
    SetDefaultSettings(settings);
    WriteWholeFile(SettingsPath, &settings, sizeof settings);
  }
  std::memset(&ranking, 0, sizeof ranking);
  ReadWholeFile(RankingPath, &ranking, sizeof ranking);
  SetMusicVolume(nullptr, nullptr, SettingsMusicVolume());
  SetSoundEffectVolume(SettingsEffectVolume());
}

namespace {
bool recordsFrozen;
}  // namespace

void FreezeRecords(bool frozen) { recordsFrozen = frozen; }

int SaveSettings(const Settings& s) {
  if (recordsFrozen) return 1;
  return WriteWholeFile(SettingsPath, &s, sizeof s);
}

int SaveSettingsAndRanking(const Settings& s) {
  if (recordsFrozen) return 1;
  int settingsWritten = SaveSettings(s);
  int rankingWritten = WriteWholeFile(RankingPath, &ranking, sizeof ranking);
  return settingsWritten && rankingWritten;
}

namespace {

int ClampIndex(int32_t v) { return v < 0 ? 0 : v > 5 ? 5 : v; }

float ClampVolume(float v) {
  if (!(v >= 0.0f)) return 0.0f;  // negative or NaN
  return v > 1.0f ? 1.0f : v;
}

}  // namespace

int SettingsWindowSize() { return ClampIndex(settings.windowSize); }
int SettingsDifficulty() { return ClampIndex(settings.difficulty); }
float SettingsMusicVolume() { return ClampVolume(settings.musicVolume); }
float SettingsEffectVolume() { return ClampVolume(settings.effectVolume); }

}  // namespace nimbrel
