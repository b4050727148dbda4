// The game scene's per-frame cost on the recording device with logging off: the
// HUD of a day's results (every bar, the score, both notices and the report
// panel's texts), and one whole battle frame, update and draw, with enemies about.
#include <benchmark/benchmark.h>

#include <vector>

#include "common/math.h"
#include "enemy/enemy.h"
#include "files/settings.h"
#include "game/game.h"
#include "game/hud.h"
#include "platform/null/recording_device.h"
#include "player/player.h"
#include "render/device.h"
#include "render/font.h"
#include "render/texture.h"

namespace nimbrel {
namespace {

Texture* BlankTexture(RecordingDevice& device) {
  std::vector<uint8_t> rgba(256 * 256 * 4, 255);
  return new Texture{0, device.CreateTexture(256, 256, rgba.data(), false), 256, 256};
}

void BM_HudDrawDayResults(benchmark::State& state) {
  RecordingDevice device;
  device.SetLogging(false);
  CreateRenderDevice(&device, false);
  BuildSineTable();
  SetDefaultSettings(settings);
  for (Texture*& t : hudImages) t = BlankTexture(device);
  for (int i = 0; i < 2; ++i) fontSheets[i] = BlankTexture(device);
  hud = Hud{};
  hud.scoreAlpha = 1.0f;
  hud.resultsFade = 1.0f;
  hud.noticeTimer = hud.chainTimer = 60;
  hud.noticeValue = hud.chainValue = 7;
  RunFlags = RunEndless;
  gameState = GameState{};
  gameState.phase = PhaseDayResults;
  gameState.phaseTimer = 200;
  gameState.day = 20;
  gameState.flowerLifeMax = 3000;
  gameState.flowerLife = gameState.lifeAtDayStart = 600;
  gameState.gameRecord.score = 123456789;
  hud.displayedScore = 123400000;
  player.bomberGauge = 100.0f;
  for (auto _ : state) {
    HudUpdate();
    HudDraw();
    ++sceneFrame;
  }
  HudFree();
  for (int i = 0; i < 2; ++i) {
    FreeTexture(fontSheets[i]);
    fontSheets[i] = nullptr;
  }
  ReleaseRenderDevice();
  RunFlags = 0;
}
BENCHMARK(BM_HudDrawDayResults);

void BM_GameFrameInBattle(benchmark::State& state) {
  RecordingDevice device;
  device.SetLogging(false);
  CreateRenderDevice(&device, false);
  BuildSineTable();
  SetDefaultSettings(settings);
  SeedRandom(1);
  RunFlags = 0;
  GameInit(0);
  gameState.phase = PhaseBattle;
  gameState.flowerLifeMax = gameState.flowerLife = 1000;
  for (int i = 0; i < 32; ++i) {
    const Vec3 at{-7.5f + 0.5f * static_cast<float>(i), 0.0f, 0.0f};
    SpawnEnemy(0, &at);
  }
  for (auto _ : state) {
    // Keep the day going: no time-up, no game over.
    gameState.phaseTimer = 1000;
    gameState.flowerLife = 1000;
    device.BeginScene();
    GameUpdate();
    GameDraw();
    device.EndScene();
  }
  GameTeardown();
  ReleaseRenderDevice();
}
BENCHMARK(BM_GameFrameInBattle);

}  // namespace
}  // namespace nimbrel
