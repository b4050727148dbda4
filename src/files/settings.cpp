#include "files/settings.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "files/ranking.h"
#include "fs/file_system.h"
#include "input/input.h"
#include "platform/os_files.h"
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
  if (!ReadRecordFile(SettingsPath, &settings, sizeof settings)) {
    SetDefaultSettings(settings);
    WriteWholeFileAtomic(SettingsPath, &settings, sizeof settings);
  }
  // A button map that cannot be played (a short, empty or damaged file) would
  // leave the player stuck at the title: the buttons go back to the defaults,
  // and the rest of the record stays as the file has it.
  if (!ActionMapIsPlayable(settings.buttonMap)) {
    ResetActionMap();
    std::fprintf(stderr,
                 "nimbrel: %s holds a button map that cannot be played; the default buttons are used "
                 "(Z decide and attack, X cancel and jump, C bomber, V pause)\n",
                 SettingsPath);
  }
  std::memset(&ranking, 0, sizeof ranking);
  ReadRecordFile(RankingPath, &ranking, sizeof ranking);
  SetMusicVolume(nullptr, nullptr, SettingsMusicVolume());
  SetSoundEffectVolume(SettingsEffectVolume());
}

namespace {

// The records lock, held while the records are read back, merged and written,
// against another running copy of the game. Where the lock file cannot be made
// (a read-only folder) the save goes on unlocked and its own write fails.
struct RecordsLock : os::FileLock {
  RecordsLock() : os::FileLock(RecordsLockPath) {}
};

// Writes the record with the higher of its and the stored endless day (one the
// game can reach: 0..98); the lock is held.
int WriteSettingsKeepingEndlessDay(const Settings& s) {
  Settings out = s;
  Settings stored{};
  if (ReadRecordFile(SettingsPath, &stored, sizeof stored) && stored.maxEndlessDay > out.maxEndlessDay &&
      stored.maxEndlessDay <= 98) {
    out.maxEndlessDay = stored.maxEndlessDay;
    if (settings.maxEndlessDay < out.maxEndlessDay) settings.maxEndlessDay = out.maxEndlessDay;
  }
  return WriteWholeFileAtomic(SettingsPath, &out, sizeof out) ? 1 : 0;
}

bool recordsFrozen;

}  // namespace

void FreezeRecords(bool frozen) { recordsFrozen = frozen; }

int SaveSettings(const Settings& s) {
  if (recordsFrozen) return 1;
  RecordsLock lock;
  return WriteSettingsKeepingEndlessDay(s);
}

int SaveSettingsAndRanking(const Settings& s) {
  if (recordsFrozen) return 1;
  RecordsLock lock;
  int settingsWritten = WriteSettingsKeepingEndlessDay(s);
  RankingTables merged;
  std::memset(&merged, 0, sizeof merged);
  if (ReadRecordFile(RankingPath, &merged, sizeof merged)) {
    MergeRanking(merged, ranking);
    ranking = merged;
  }
  int rankingWritten = WriteWholeFileAtomic(RankingPath, &ranking, sizeof ranking) ? 1 : 0;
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
