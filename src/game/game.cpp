/*
 * Carries one game from set-up to the request to leave, as a state machine that works through its
 * days. GameInit resets the shared gameState and loads the scene, GameUpdate advances it by one
 * frame, GameDraw paints it and GameTeardown releases it. UpdatePhase passes phaseTimer to the
 * function of the current phase, which fires its events at fixed timer values, so a value that is
 * jumped over is an event lost. The opening leads to day intro, battle and results, repeated for
 * the following days until all clear or the endless finale, while a flower without life turns a
 * battle into game over. The way out is signalled by GameFlagLeaveRequested.
 */
#include "game/game.h"

#include "app/shell.h"
#include "common/math.h"
#include "effects/effect2d.h"
#include "effects/effect3d.h"
#include "enemy/enemy.h"
#include "enemy/separation.h"
#include "files/ranking.h"
#include "files/settings.h"
#include "game/hud.h"
#include "game/scoring.h"
#include "input/input.h"
#include "player/player.h"
#include "polyfx/polyfx.h"
#include "render/device.h"
#include "render/fade.h"
#include "render/texture.h"
#include "sound/music.h"
#include "sound/sound_effects.h"
#include "stage/camera.h"
#include "stage/stage.h"
#include "title/title.h"

namespace nimbrel {

GameState gameState;
uint32_t RunFlags;
int32_t sceneFrame;
uint32_t gameStartRandomState;
// Stays -1 from GameInit until RecordGame has entered this game in the ranking.
int32_t gameRankingPlace = -1;

namespace {

// Battle frames at which evening falls, night falls and the spawner stops, by
// effective difficulty.
struct BattleTimes {
  int32_t difficulty;
  int32_t evening;
  int32_t night;
  int32_t end;
};

// The first row doubles as the fallback of BattleTimesFor, so it has to stay first.
constexpr BattleTimes kBattleTimes[] = {
    {2, 1800, 2400, 3600},
    {3, 1200, 1800, 4800},
    {4, 1200, 1800, 3600},
};

const BattleTimes& BattleTimesFor(int32_t difficulty) {
  for (const BattleTimes& row : kBattleTimes) {
    if (row.difficulty == difficulty) return row;
  }
  return kBattleTimes[0];
}

// The flower's life bonus at the start of an endless day, by the last day index
// of each range; beyond them every fifth day brings more.
struct DayBonus {
  int32_t lastDay;
  int32_t bonus;
};

// The first row whose lastDay is not below the day wins, so the rows must stay in ascending order.
constexpr DayBonus kEndlessDayBonus[] = {
    {2, 2000},
    {5, 1000},
    {8, 700},
    {18, 400},
    {28, 800},
    {38, 2000},
    {48, 1500},
    {58, 1000},
};

// Flower life of each stage set at the start of its day.
constexpr int32_t kSetLife[4] = {1000, 1400, 2000, 3000};
// Equals kSetLife[3], the set endless games use; raise one without the other and the bonus limit
// no longer matches flowerLifeMax.
constexpr int32_t kMaxFlowerLife = 3000;
// Day indices count from 0: 98 is shown as day 99, the highest number the two caption digits can
// hold, and 3 is the fourth normal day.
constexpr int32_t kLastEndlessDay = 98;
constexpr int32_t kLastNormalDay = 3;

bool IsEndless() { return (RunFlags & RunEndless) != 0; }

bool Pressed(GameAction action) { return GetActionState(action) == ButtonPressed; }

void Fade(uint32_t flags, int r, int g, int b, float from, float to, int32_t frames) {
  StartScreenFade(flags, r, g, b, from, to, frames, 0);
}

void WhiteFade(uint32_t flags, float from, float to, int32_t frames) { Fade(flags, 255, 255, 255, from, to, frames); }

// The phase function that calls this must still return true. UpdatePhase then raises -1 to 0, and
// the next update that reaches it runs the new phase's t == 0 set-up. Returning false would leave
// the timer at -1 and delay that set-up by one step.
void EnterPhase(int32_t phase) {
  gameState.phase = phase;
  gameState.phaseTimer = -1;  // the increment at the end of the step makes it 0
}

// Does nothing while gameState.music is set, so a track carries over from day to day. The limits
// 5, 12 and 19 must match the days on which RunDayResults fades the music out: the fade after day
// 5 is what makes room for track 002 on day 6.
void ChooseDayMusic() {
  if (gameState.music) return;
  const char* path = "DATA/BGM/000.OGG";
  if (IsEndless()) {
    const int32_t d = gameState.day;
    path = d <= 5 ? "DATA/BGM/001.OGG" : d <= 12 ? "DATA/BGM/002.OGG" : d <= 19 ? "DATA/BGM/003.OGG" : "DATA/BGM/004.OGG";
  }
  gameState.music = PlayMusic(path);
}

// A normal game uses the day index as the stage set and refills the flower to that set's life, for
// example 1400 on day 1. An endless game stays on set 3 and adds the day's bonus to the life that
// is left, so damage carries over between days.
void SetUpDayStage() {
  const int32_t set = IsEndless() ? 3 : gameState.day;
  StageSetup(set);
  if (set < 0 || set > 3) return;  // only the sun moves for other sets
  gameState.flowerLifeMax = kSetLife[set];
  if (IsEndless()) {
    StepInt(&gameState.flowerLife, 0, kMaxFlowerLife, EndlessDayBonus(gameState.day), 0);
  } else {
    gameState.flowerLife = kSetLife[set];
  }
}

// The scripted camera of the opening and the finale: it looks at the flower
// from above and circles it.
void StartOrbitCamera() {
  // Eye and target are set to the same point, so the camera has no distance to travel; OrbitCamera
  // afterwards moves the target alone.
  camera.flags |= CameraScripted;
  camera.eye = camera.eyeTarget = Vec3{0.0f, 15.0f, -12.5f};
  camera.at = camera.atTarget = Vec3{0.0f, 2.0f, 0.0f};
}

// Keeps a radius of 12.5 at height 15: 0 degrees gives (0, 15, -12.5), the very point
// StartOrbitCamera sets, and 90 degrees gives (12.5, 15, 0).
void OrbitCamera(float degrees) {
  camera.eyeTarget = Vec3{12.5f * SinDeg(degrees), 15.0f, -12.5f * CosDeg(degrees)};
}

void ClearDayTimeFlags() { gameState.flags &= ~(GameFlagEvening | GameFlagNight | GameFlagTimeUp); }

// A finished game is on disk at once: a crash or a kill later loses nothing.
void RecordGame() {
  // Must run once per game, as each call inserts an entry. All clear and a normal game over call
  // it when they request to leave; an endless game is recorded at the start of its finale,
  // whichever way it got there.
  gameRankingPlace = InsertRanking(gameState.gameRecord, gameState.day, IsEndless());
  SaveSettingsAndRanking(settings);
}

bool Leaving() { return (gameState.flags & GameFlagLeaveRequested) != 0; }

void SpawnDayCaptions() {
  // The day index is shown from 1. Day 6 gives the single cell 7; day 11 gives n = 12, so cell 1
  // for the tens and cell 2 for the ones.
  const int32_t n = gameState.day + 1;
  SpawnEffect2D(12, 0, 0, 0);
  SpawnEffect2D(5, 0, 0, 0);
  if (n < 10) {
    SpawnEffect2DCell(6, 0, 0, 0, static_cast<uint8_t>(n), 0, 0);
  } else {
    SpawnEffect2DCell(6, 0, 0, 0, static_cast<uint8_t>((n / 10) % 10), 0, 0);
    SpawnEffect2DCell(17, 0, 0, 0, static_cast<uint8_t>(n % 10), 0, 0);
  }
  for (int k = 0; k < 5; ++k) {
    SpawnEffect2DCell(7, static_cast<float>(-80 + 40 * k), 0, 0, static_cast<uint8_t>(k), 0, 90 + 8 * k);
  }
  SpawnEffect2D(8, 0, 0, 180);
  SpawnEffect2D(13, 0, 0, 190);
  SpawnEffect2D(14, 0, 0, 190);
}

// Each phase returns false when it set phaseTimer itself (no increment).
bool RunOpening(int32_t t) {
  if (t == 0) {
    ChooseDayMusic();
    SetUpDayStage();
    // In an endless game SetUpDayStage has just added a bonus to the old life; this overwrites the
    // sum with the full maximum.
    gameState.flowerLife = gameState.flowerLifeMax;
    player.flags |= PlayerHidden | PlayerControlLocked;
    CloseAllCombos();
    StartOrbitCamera();
  }
  if (t == 240) {
    WhiteFade(FadeSnapshot, 255, 0, 60);
    player.flags &= ~uint32_t{PlayerHidden};
    EnterPhase(PhaseDayIntro);
  }
  OrbitCamera(0.125f * static_cast<float>(sceneFrame));
  // The skip only counts while the opening still runs: a press on the frame the
  // opening ends would otherwise carry the day caption's timer past all its steps.
  if (gameState.phase == PhaseOpening && t >= 30 && Pressed(ActionDemoSkip)) {
    // Jumps to the step that ends the opening. Returning false keeps UpdatePhase from adding 1: at
    // 241 the t == 240 test would never match and the opening would not end.
    gameState.phaseTimer = 240;
    return false;
  }
  return true;
}

bool RunDayIntro(int32_t t) {
  if (t == 0) {
    ChooseDayMusic();
    SetUpDayStage();
    // Read after SetUpDayStage, so the day's refill or bonus is already included.
    gameState.lifeAtDayStart = gameState.flowerLife;
    player.flags |= PlayerControlLocked;
    // Releases the scripted camera that the opening switched on, before the reset puts it back for
    // play.
    camera.flags &= ~uint32_t{CameraScripted};
    CameraReset(true);
    ClearDayTimeFlags();
    SetStageTint(1, 1, 1, 1);
    ClearDayRecord();
  }
  if (t == 30) SpawnDayCaptions();
  if (t == 220) {
    player.flags &= ~uint32_t{PlayerControlLocked};
    EnterPhase(PhaseBattle);
    PlaySoundEffect(SeDora, 0);
    WhiteFade(FadeLowerLayer, 128, 0, 10);
  }
  return true;
}

bool RunBattle(int32_t t) {
  // Tested before anything else, so a flower that dies on the step the last enemy falls means game
  // over and not a finished day.
  if (gameState.flowerLife <= 0) {
    EnterPhase(PhaseGameOver);
    return true;
  }
  const BattleTimes& times = BattleTimesFor(EffectiveDifficulty());
  SetSunByTime(t);
  if (t == times.evening) {
    gameState.flags |= GameFlagEvening;
    SetStageTint(0.8f, 0.4f, 0.1f, 1.0f);
  }
  if (t == times.night) {
    // Night replaces evening, so the two flags are not set together by the battle.
    gameState.flags = (gameState.flags & ~GameFlagEvening) | GameFlagNight;
    SetStageTint(0.1f, 0.1f, 0.8f, 1.0f);
  }
  // Spawning still happens on the step t == end and stops after it. The day then lasts until the
  // remaining enemies are gone, however long that takes: on difficulty 2 the results cannot come
  // before step 3601.
  if (t > times.end) {
    gameState.flags |= GameFlagTimeUp;
    if (gameState.liveEnemies == 0) EnterPhase(PhaseDayResults);
  } else {
    SpawnTick();
  }
  // The gauge fills eight times as fast once the flower is down to 700 life or less.
  AddBomberGauge(gameState.flowerLife > 700 ? 0.01f : 0.08f);
  return true;
}

bool RunDayResults(int32_t t) {
  const bool endless = IsEndless();
  if (t == 0) {
    const int32_t d = gameState.day;
    // These are the last days of the track ranges in ChooseDayMusic, and day 98, after which the
    // finale brings its own music.
    if (endless && gameState.music && (d == 5 || d == 12 || d == 19 || d == 98)) FadeOutMusic(&gameState.music, 4);
    PlaySoundEffect(SeWhistle, 0);
    player.flags |= PlayerControlLocked;
    for (int k = 0; k < 8; ++k) {
      SpawnEffect2D(15, 0, static_cast<float>(-16 + 4 * k), 2 * k);
      SpawnEffect2D(16, 0, static_cast<float>(14 - 4 * k), 2 * k);
    }
    SpawnEffect2D(9, 0, 0, 0);
    ScoreDayEnd();
  }
  if (t == 150) SetStageTint(0.2f, 0.5f, 1.0f, 1.0f);
  // Input counts from step 151, so a button still being hammered from the battle does not skip the
  // results at once.
  if (t > 150 && (Pressed(ActionDecide) || Pressed(ActionAttack))) {
    PlaySoundEffect(SeDecide, 0);
    const int32_t lastDay = endless ? kLastEndlessDay : kLastNormalDay;
    if (gameState.day < lastDay) {
      WhiteFade(FadeSnapshot, 255, 0, 30);
      gameState.day = gameState.day + 1 > kLastEndlessDay ? kLastEndlessDay : gameState.day + 1;
      EnterPhase(PhaseDayIntro);
    } else if (!endless) {
      WhiteFade(FadeSnapshot, 255, 0, 30);
      EnterPhase(PhaseAllClear);
    } else {
      WhiteFade(FadeSnapshot, 255, 0, 60);
      EnterPhase(PhaseEndlessFinale);
    }
  }
  return true;
}

bool RunAllClear(int32_t t) {
  if (t == 0) {
    FadeOutMusic(&gameState.music, 8);
    player.flags |= PlayerControlLocked;
  }
  if (t == 30) Fade(FadeLowerLayer, 192, 255, 192, 0, 255, 60);
  if (t == 120) {
    SpawnEffect2D(10, 0, 0, 0);
    SpawnEffect2D(11, 0, 0, 90);
  }
  // A skipped draw leaves LeaveRequested standing for another update; the game
  // is still recorded only once.
  if (t > 300 && !Leaving() && Pressed(ActionDecide)) {
    RecordGame();
    WhiteFade(FadeSnapshot, 255, 0, 60);
    gameState.flags |= GameFlagLeaveRequested;
  }
  return true;
}

bool RunGameOver(int32_t t) {
  if (t == 0) {
    FadeOutMusic(&gameState.music, 8);
    player.flags |= PlayerControlLocked;
    Fade(FadeLowerLayer, 255, 0, 0, 0, 255, 60);
  }
  if (t == 60) {
    ClearEnemies();
    // Centres of 80-pixel tiles, 8 across and 6 down, which together cover the 640 x 480 screen.
    for (int y = 40; y <= 440; y += 80) {
      for (int x = 40; x <= 600; x += 80) SpawnEffect2D(30, static_cast<float>(x), static_cast<float>(y), 90);
    }
    for (int k = 0; k < 7; ++k) SpawnEffect2D(static_cast<int16_t>(23 + k), 320, 240, 2 * k);
  }
  if (t == 240) {
    // An endless game is not recorded here, since the finale it enters does that on its first
    // step; recording in both places would rank it twice.
    if (IsEndless()) {
      Fade(FadeLowerLayer, 255, 0, 0, 255, 0, 1);
      for (int k = 0; k < 16; ++k) {
        Effect2D* e = SpawnEffect2D(31, 320, static_cast<float>(15 + 30 * k), 0);
        // The effect may be null, so it is tested first. The values fall from 30 for the top row
        // to 0 for the bottom one.
        if (e) e->stepFrames = 30 - 2 * k;
      }
      EnterPhase(PhaseEndlessFinale);
    } else if (!Leaving()) {
      RecordGame();
      WhiteFade(FadeSnapshot, 255, 0, 60);
      gameState.flags |= GameFlagLeaveRequested;
    }
  }
  return true;
}

bool RunEndlessFinale(int32_t t) {
  if (t == 0) {
    RecordGame();
    player.flags |= PlayerHidden;
    StartOrbitCamera();
    ClearDayTimeFlags();
    SetStageTint(0.2f, 0.5f, 1.0f, 1.0f);
    // Holds the sun where battle step 1800 puts it, which is nightfall in the difficulty 4 row
    // that endless games use.
    SetSunByTime(1800);
    if (gameState.music) FadeOutMusic(&gameState.music, 8);  // never two tracks at once
    gameState.music = PlayMusic("DATA/BGM/006.OGG");
  }
  OrbitCamera(0.0625f * static_cast<float>(t));
  if (t > 120 && !Leaving() && Pressed(ActionDecide)) {
    WhiteFade(FadeSnapshot, 255, 0, 60);
    FadeOutMusic(&gameState.music, 8);
    gameState.flags |= GameFlagLeaveRequested;
  }
  return true;
}

bool FrameBufferOn() { return (settings.configFlags & FlagNoFrameBuffer) == 0; }

}  // namespace

// Endless games count as difficulty 4 whatever the settings say. A setting outside 2 to 4 becomes
// 2, so BattleTimesFor finds a row for each result.
int32_t EffectiveDifficulty() {
  if (IsEndless()) return 4;
  const int32_t d = SettingsDifficulty();
  return (d >= 2 && d <= 4) ? d : 2;
}

int32_t EndlessDayBonus(int32_t day) {
  for (const DayBonus& row : kEndlessDayBonus) {
    if (day <= row.lastDay) return row.bonus;
  }
  // Past day 58 the number shown to the player decides: day 59 is shown as 60 and brings 1500, day
  // 60 is shown as 61 and brings 600.
  return (day + 1) % 5 == 0 ? 1500 : 600;
}

void GameInit(int32_t startDay) {
  // Taken before the initialisers below can draw random numbers, so it is the state the game
  // started from.
  gameStartRandomState = RandomState();
  gameRankingPlace = -1;
  // This also forgets the music handle, so a track of an earlier game has to be stopped by
  // GameTeardown beforehand.
  gameState = GameState{};
  gameState.day = startDay;
  sceneFrame = 0;
  gameState.gameRecord.startDay = startDay + 1;

  FreeTexture(ScreenTexture);  // a texture the last scene left behind
  // 1024 x 512 is the smallest power-of-two size that holds the 640 x 480 picture GameDraw copies
  // into it.
  ScreenTexture = CreateRenderTexture(1024, 512);
  SetProjection(0.7853982f, 0.1f, 3000.0f);
  RunFlags &= ~uint32_t{RunReturnedFromGame};

  LoadEffectImages();
  ClearEffects2D();
  LoadEffectMeshes();
  ClearEffects3D();
  ClearPolyEffects();
  PlayerInit();
  EnemiesInit();
  StageInit();
  HudInit();
  CameraInit();

  gfx::Device* device = GetDevice();
  if (FrameBufferOn() && device) {
    device->Clear(gfx::ClearTarget | gfx::ClearZBuffer, 0x00FFFFFF, 1.0f);
    ClearScreenTexture(1024, 512, ScreenTexture);
  }

  LoadSoundEffectList(GameSoundEffectNames, kGameSoundFirstSlot);
  WhiteFade(0, 255, 0, 120);
}

void GameUpdate() {
  CameraUpdate();
  // A pause holds fades, timers, effects and sceneFrame as well; the camera update above and
  // PauseInput are what still run.
  if (gameState.flags & GameFlagPaused) {
    PauseInput();
    return;
  }
  UpdateScreenFade();
  // Hit stop halts the player, enemies and stage, while enemyFreeze halts the enemies alone. The
  // HUD and the effects keep moving through both.
  if (gameState.hitStop <= 0) {
    PlayerUpdate();
    if (gameState.enemyFreeze <= 0) {
      EnemiesUpdate();
      SeparateBodies();
    }
    StageUpdate();
  }
  HudUpdate();
  // The phase clock waits during either freeze, so frozen frames do not use up the day's battle
  // time.
  if (gameState.hitStop <= 0 && gameState.enemyFreeze <= 0) UpdatePhase();
  UpdateEffects2D();
  UpdateEffects3D();
  UpdatePolyEffects();
  // Read after UpdatePhase, which may just have changed it: a battle that ended in this update can
  // no longer be paused.
  const int32_t phase = gameState.phase;
  if ((phase == PhaseOpening || phase == PhaseDayIntro || phase == PhaseBattle) && Pressed(ActionPause)) EnterPause();
  // Both counters step after the tests above, so a freeze begun in PlayerUpdate already holds the
  // phase back in the same update.
  StepInt(&gameState.hitStop, 0, 9999, -1, 0);
  StepInt(&gameState.enemyFreeze, 0, 9999, -1, 0);
  ++sceneFrame;
}

void GameDraw() {
  gfx::Device* device = GetDevice();
  if (device) {
    device->Clear(gfx::ClearTarget | gfx::ClearZBuffer, 0x00000080, 1.0f);
    device->SetRenderState(gfx::RenderState::ZEnable, 1);
  }
  StageDraw();
  if (gameState.phase != PhaseOpening) {
    PlayerDraw();
    EnemiesDraw();
  }
  DrawEffects(0);
  DrawEffects(1);
  SunDraw();
  if (FrameBufferOn() && device) {
    // The copy is made between two scenes and holds the stage, the bodies, effect layers 0 and 1
    // and the sun. Layer 2, the fades and the HUD come later and so never get into ScreenTexture.
    device->EndScene();
    CopyBackBufferToTexture(0, 0, 640, 480, ScreenTexture, 0, 0);
    device->BeginScene();
  }
  DrawEffects(2);
  DrawScreenFade(0);
  for (int32_t layer = 0; layer < 3; ++layer) DrawEffects2D(layer);
  HudDraw();
  // Drawing order sets what covers what: 2D layers 0 to 2 lie under the HUD, layer 3 over it, then
  // the second fade, and the pause display on top.
  DrawEffects2D(3);
  DrawScreenFade(1);
  PauseDraw();
}

// Runs at every way out of the game, more than once at quit: each free tests
// what it still holds.
void GameTeardown() {
  FreeEffectImages();
  FreeEffectMeshes();
  PlayerFree();
  EnemiesFree();
  StageFree();
  HudFree();
  FreeTexture(ScreenTexture);
  // Cleared so that a repeated teardown, or the free in GameInit, does not release the same
  // texture twice.
  ScreenTexture = nullptr;
  StopMusic(gameState.music);
  gameState.music = nullptr;
  StopAllSoundEffects();
  // Escape may leave in the middle of a pause: the title's music must not keep
  // the pause's half volume.
  if (gameState.flags & GameFlagPaused) {
    gameState.flags &= ~GameFlagPaused;
    SetMusicVolume(nullptr, nullptr, SettingsMusicVolume());
  }
}

void UpdatePhase() {
  const int32_t phase = gameState.phase;
  // Play time leaves out all clear, game over and the finale, where the player just watches or
  // confirms.
  if (phase == PhaseOpening || phase == PhaseDayIntro || phase == PhaseBattle || phase == PhaseDayResults) {
    ++gameState.dayRecord.playFrames;
    ++gameState.gameRecord.playFrames;
  }
  // Timer and phase are read before the call, so a phase entered during this step first runs on a
  // later update, with t = 0.
  const int32_t t = gameState.phaseTimer;
  bool advance = true;
  switch (phase) {
    case PhaseOpening: advance = RunOpening(t); break;
    case PhaseDayIntro: advance = RunDayIntro(t); break;
    case PhaseBattle: advance = RunBattle(t); break;
    case PhaseDayResults: advance = RunDayResults(t); break;
    case PhaseAllClear: advance = RunAllClear(t); break;
    case PhaseGameOver: advance = RunGameOver(t); break;
    case PhaseEndlessFinale: advance = RunEndlessFinale(t); break;
    default: break;
  }
  if (advance) ++gameState.phaseTimer;
}

}  // namespace nimbrel
