// The settings record, held in memory for the whole run and stored byte for
// byte as "./DATA/config.dat", and the start-up load / quit save of both files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fs/data_folders.h"  // SettingsPath, RankingPath

namespace nimbrel {

// Bits of Settings::configFlags.
enum ConfigFlag : uint32_t {
  FlagDebugOverlay = 1,   // frame-rate line of the debug overlay
  FlagFrameSkip = 2,      // the pacer may skip draws when late
  FlagFastForward = 4,    // holding Tab runs the game unpaced
  FlagNoFrameBuffer = 8,  // no back-buffer copies for screen effects
  FlagNoEffects = 16,     // no 3D or polygon effect is started
};

// Bit of Settings::debugFlags that shows the hit shapes in the debug overlay.
constexpr uint32_t ShowHitShapes = 2;

// The 76-byte record of "./DATA/config.dat", little-endian, no header.
struct Settings {
  int32_t mark;              // 300 when defaults are made; carried, never read
  uint32_t configFlags;      // ConfigFlag bits
  uint8_t buttonMap[7];      // InputSlot of each GameAction
  uint8_t reserved15;
  uint32_t reserved16;
  int32_t windowSize;        // 0-4 windowed sizes, 5 full screen
  float musicVolume;         // 0..1
  float effectVolume;        // 0..1
  uint32_t debugFlags;       // ShowHitShapes
  uint8_t reserved36[20];
  int32_t maxEndlessDay;     // highest 0-based day reached in an endless game
  int32_t difficulty;        // 0 super easy .. 5 unlimited
  int32_t gameStartValue;    // copied into the game state at every game start
  int32_t reserved68;
  int32_t reserved72;
};
static_assert(sizeof(Settings) == 76, "the settings file is a 76-byte record");
static_assert(offsetof(Settings, windowSize) == 20 && offsetof(Settings, maxEndlessDay) == 56 &&
                  offsetof(Settings, reserved72) == 72,
              "field offsets are part of the file format");

extern Settings settings;

// Clears the record and fills in the defaults (mark 300, buttons 4 5 6 4 5 6 7,
// full screen, full volumes, difficulty 2).
void SetDefaultSettings(Settings& s);

// Start-up: reads both files; a missing settings file is replaced by the defaults
// and written back at once (the ranking file is not written here); a missing
// ranking file means empty tables. Then applies the two volumes.
void LoadSettingsAndRanking();

// While frozen (a replay plays with its own records), saves write nothing and
// report success: the player's files stay as they are.
void FreezeRecords(bool frozen);

// Writes the settings record alone; 1 when the file was completely replaced,
// 0 when it was not (the old file is then left as it was). The settings screens
// report this result. A higher endless day another running copy has stored is
// kept (and taken into `settings`); the other fields are the last writer's.
int SaveSettings(const Settings& s);

// Writes "./DATA/config.dat" and "./DATA/ranking.dat"; 1 only if both were written.
// Runs when a finished game has been entered into the ranking and at quit. Under
// the records lock the ranking on disk is read back and this run's rows merged
// into it (MergeRanking), so two copies of the game on one folder lose no game;
// `ranking` then holds the merged tables.
int SaveSettingsAndRanking(const Settings& s);

// The stored values brought into range where the game uses them; the record
// itself keeps what the file held.
int SettingsWindowSize();     // 0..5
int SettingsDifficulty();     // 0..5
float SettingsMusicVolume();  // 0..1
float SettingsEffectVolume(); // 0..1

}  // namespace nimbrel
