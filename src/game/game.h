// The game scene: one game of in-game days driven by the day phase machine, with
// the record the player, enemies, scoring, HUD and stage read and write.
#pragma once

#include <cstdint>

#include "files/ranking.h"

namespace nimbrel {

struct MusicStream;

// Bits of GameState::flags.
enum GameFlags : int32_t {
  GameFlagLeaveRequested = 1 << 0,  // leave for the title at the end of this draw frame
  GameFlagPaused = 1 << 1,
  GameFlagEvening = 1 << 5,
  GameFlagNight = 1 << 6,           // Evening is cleared when night falls
  GameFlagTimeUp = 1 << 7,          // the battle time is over: nothing more spawns
};

enum GamePhase : int32_t {
  PhaseOpening = 0,
  PhaseDayIntro = 1,
  PhaseBattle = 2,
  PhaseDayResults = 3,
  PhaseAllClear = 4,
  PhaseGameOver = 5,
  PhaseEndlessFinale = 6,
};

struct GameState {
  int32_t flags;            // GameFlags
  MusicStream* music;       // the playing track, or none
  ScoreRecord dayRecord;    // cleared at the start of each day
  ScoreRecord gameRecord;
  int32_t day;              // 0-based: 0..3 normal, 0..98 endless
  int32_t liveEnemies;      // recounted by each enemy draw
  int32_t onScreenEnemies;  // recounted by each enemy update
  int32_t spawnCountdown;
  int32_t hitStop;          // frames of hit pause left
  int32_t enemyFreeze;      // frames the enemies stand still
  int32_t flowerLifeMax;
  int32_t lifeAtDayStart;
  int32_t flowerLife;
  int32_t chainCount;
  int32_t chainStamp;       // sceneFrame of the hit that began the current chain
  int32_t phase;            // GamePhase
  int32_t phaseTimer;       // 0 on the first frame a phase runs
};
extern GameState gameState;

// Bits of RunFlags, which outlive the scenes.
enum RunFlagBits : uint32_t {
  RunReturnedFromGame = 1 << 0,  // set when a game hands over to the title
  RunEndless = 1 << 1,           // the current game is an endless game
};
extern uint32_t RunFlags;
// Frames of the current scene; a paused game frame does not count.
extern int32_t sceneFrame;

// 4 in an endless game, else the settings difficulty; the play rules exist for
// 2, 3 and 4 only, so any other stored code plays as 2.
int32_t EffectiveDifficulty();

// Game sound effects: names of slots 3..22, in slot order.
constexpr int kGameSoundFirstSlot = 3;
constexpr int kGameSoundCount = 20;

// The generator's state when the current game began, and the ranking place it
// took when it ended (-1 while it has none). Replays read them; the game does not.
extern uint32_t gameStartRandomState;
extern int32_t gameRankingPlace;

void GameInit(int32_t startDay);
void GameUpdate();
void GameDraw();
void GameTeardown();
// One step of the day phase machine; only GameUpdate calls it.
void UpdatePhase();

// The flower's life bonus at the start of endless day index `day`.
int32_t EndlessDayBonus(int32_t day);

}  // namespace nimbrel
