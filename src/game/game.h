// Minimal scene until the game scene lands.
#pragma once

#include <cstdint>

namespace nimbrel {

enum GameFlags : int32_t {
  LeaveRequested = 1 << 0,
  Paused = 1 << 1,
};

enum GamePhase : int32_t {
  Opening = 0,
  DayIntro = 1,
  Battle = 2,
  DayResults = 3,
  AllClear = 4,
  GameOver = 5,
  EndlessFinale = 6,
};

struct GameState {
  int32_t flags;
  int32_t day;
  int32_t hitStop;
  int32_t enemyFreeze;
  int32_t phase;
  int32_t phaseTimer;
};
extern GameState gameState;

enum RunFlagBits : uint32_t {
  ReturnedFromGame = 1 << 0,
  Endless = 1 << 1,
};
extern uint32_t RunFlags;
extern int32_t sceneFrame;

void GameInit(int32_t startDay);
void GameUpdate();
void GameDraw();
void GameTeardown();

}  // namespace nimbrel
