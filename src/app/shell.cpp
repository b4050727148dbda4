#include "app/shell.h"

#include <sys/stat.h>

#include <cstdio>
#include <limits>

#include "app/debug_overlay.h"
#include "app/frame_watch.h"
#include "app/replay.h"
#include "common/math.h"
#include "files/options.h"
#include "files/texts.h"
#include "files/settings.h"
#include "game/game.h"
#include "input/input.h"
#include "platform/gfx.h"
#include "render/device.h"
#include "render/font.h"
#include "game/pad_glyphs.h"
#include "render/present_options.h"
#include "render/texture.h"
#include "sound/sound_effects.h"
#include "title/title.h"

namespace nimbrel {

const WindowRect WindowSizeTable[kWindowSizeCount] = {
    {0, 0, 640, 480},
    {0, 0, 800, 600},
    {0, 0, 1024, 768},
    {0, 0, 1152, 864},
    {0, 0, 1280, 960},
    {0, 0, 640, 480},  // full screen
};

int32_t SceneCode = -1;
uint32_t NominalFrameRate = 60;
uint32_t FullScreen;
uint32_t ScreenshotRequest;
uint32_t continuousCapture;
uint32_t captureToggle;
int32_t screenshotCounter;
uint64_t updateStartTimestamp;
FramePacer framePacer;
FrameStats frameStats;
int32_t windowModeRequest = -1;
ShellWindowHandler shellWindowHandler;

namespace {

uint32_t idleMilliseconds;
bool autoPauseRequested;

uint32_t ConfigFlagsWord() { return settings.configFlags; }

void LoadCommonResources() {
  // Without the picture archive every screen would stay blank: say so, then go on.
  if (!LoadFont() && platform.window) {
    platform.window->MessageBox(TxUtf8(TextId::MessageErrorTitle), TxUtf8(TextId::MessageMissingData));
  }
  LoadCommonImage();
  LoadPadGlyphs();
  LoadSoundEffectList(MenuSoundEffectNames, 0);
}

// Each free tests first whether the thing is still held: quitting passes here
// several times.
void FreeCommonResources() {
  if (commonImage) FreeCommonImage();
  FreePadGlyphs();
  FreeFont();
}

uint32_t Now() { return platform.clock->Milliseconds(); }

// The phases in which the Pause button pauses.
bool PausablePhase() {
  return gameState.phase == PhaseOpening || gameState.phase == PhaseDayIntro || gameState.phase == PhaseBattle;
}

// In a game: the pad's Start, and a focus loss while not paused, press Pause's
// slot for this frame, so the game pauses (or resumes) exactly as with the
// Pause button and a replay records it so; the pad's Back in the pause leaves
// for the title as Escape does. A replay being watched takes none of them.
void PadAndFocusInput() {
  const bool focusLost = autoPauseRequested;
  autoPauseRequested = false;
  if (SceneCode != SceneGame || ReplayPlaying() || !PausablePhase()) return;
  const bool paused = (gameState.flags & GameFlagPaused) != 0;
  if (paused && PadBackPressed()) {
    ReplayGameBroken();
    LeaveForTitle();
    return;
  }
  if (PadStartPressed() || (focusLost && !paused)) PressSlotThisFrame(settings.buttonMap[ActionPause]);
}

bool KeyHeld(int vk) { return platform.keyboard && platform.keyboard->KeyDown(vk); }

bool StartUpFailed(const std::string& what, std::string* error) {
  DebugOutput(what);
  if (platform.window) platform.window->MessageBox("Nimbrel", what);
  if (error) *error = what;
  return false;
}

}  // namespace

void ResetFramePacer(uint32_t rate) {
  framePacer.baseTime = Now();
  framePacer.SkipDraw = 0;
  framePacer.shownLateCount = 0;
  framePacer.lateCount = 0;
  framePacer.pollCount = 0;
  framePacer.targetRate = rate;
  if (rate != 0) {
    framePacer.fraction = 0;
    framePacer.period = 65536000u / rate;
  }
}

int FrameUpdate() {
  FramePacer& p = framePacer;
  uint32_t now = Now();
  if (p.targetRate != 0 && p.pollCount % p.targetRate == 0) {
    p.shownLateCount = p.lateCount;
    p.lateCount = 0;
  }
  p.pollCount += 1;
  idleMilliseconds = 0;

  if (p.targetRate != 0) {
    p.fraction = (p.fraction & 0xFFFF) + p.period;
    uint32_t step = p.fraction >> 16;
    uint32_t elapsed = now - p.baseTime;
    if (elapsed < step) {
      p.SkipDraw = 0;
      uint32_t again = Now() - p.baseTime;
      if (again < step) {
        idleMilliseconds = step - again;
        return 0;
      }
      p.baseTime += step;
    } else {
      uint32_t late = elapsed - step;
      // A backlog of 250 ms or more is dropped: the schedule restarts from now.
      if (late >= 250) late = 0;
      p.SkipDraw = late >= 3 * step ? 1 : 0;
      if (p.SkipDraw) p.lateCount += 1;
      // Keep the phase, so a late frame's successors are caught up one per poll.
      p.baseTime = now - late;
    }
  }

  // Fast-forward switches take effect from the next poll.
  if ((ConfigFlagsWord() & FlagFastForward) || ReplayPlaying()) {
    bool tab = KeyHeld(KeyTab);
    if (tab && p.targetRate != 0) {
      ResetFramePacer(0);
    } else if (!tab && p.targetRate == 0) {
      ResetFramePacer(NominalFrameRate);
    }
  }
  if (!(ConfigFlagsWord() & FlagFrameSkip)) p.SkipDraw = 0;

  updateStartTimestamp = platform.clock->PerformanceCounter();
  UpdateInput();
  PadAndFocusInput();
  if (!ReplayAfterInput()) {  // a replay held by its viewer: the loop may sleep
    idleMilliseconds = 16;
    return 0;
  }
  switch (SceneCode) {
    case SceneGame: GameUpdate(); break;
    case SceneTitle: TitleUpdate(); break;
    case SceneQuit:
      LeaveScene();
      if (platform.window) platform.window->PostQuit(0);
      break;
    default: break;
  }
  ReplayAfterUpdate();
  return 1;
}

// The one place where a scene that asked to leave hands over to the next: at the
// end of its drawn frame, as the game was written (a skipped draw leaves the
// request standing for another update). Escape and closing the window change
// scenes from their handlers.
void ChangeScene() {
  if (!(gameState.flags & GameFlagLeaveRequested)) return;
  if (SceneCode == SceneTitle) {
    int32_t startDay = 0;
    const bool game = TitleStartsGame(&startDay);
    TitleTeardown();
    if (game) {
      GameInit(startDay);
      SceneCode = SceneGame;
    } else {
      SceneCode = SceneQuit;
    }
  } else if (SceneCode == SceneGame) {
    RunFlags |= RunReturnedFromGame;
    GameTeardown();
    TitleInit();
    SceneCode = SceneTitle;
  }
}

void FrameDraw() {
  if (framePacer.SkipDraw) return;
  ReplayBeforeDraw();
  FollowWindowVisibility();
  const uint64_t drawStart = platform.clock->PerformanceCounter();
  gfx::Device* device = GetDevice();
  if (device) device->BeginScene();
  switch (SceneCode) {
    case SceneGame: GameDraw(); break;
    case SceneTitle: TitleDraw(); break;
    case SceneQuit:
      LeaveScene();
      if (platform.window) platform.window->PostQuit(0);
      break;
    default: break;
  }
  ChangeScene();
  if (device) device->EndScene();

  // The load figure works on the low 32 bits of the counters, as unsigned values.
  uint32_t counter = static_cast<uint32_t>(platform.clock->PerformanceCounter());
  uint32_t start = static_cast<uint32_t>(updateStartTimestamp);
  uint32_t frequency = static_cast<uint32_t>(platform.clock->PerformanceFrequency());
  frameStats.loadFigure =
      static_cast<float>(static_cast<double>(counter - start) / static_cast<double>(frequency) * 10000.0);
  uint32_t shown = framePacer.targetRate - framePacer.shownLateCount;
  if (shown > NominalFrameRate || shown == 0) {
    // An idle frame (load 0) would divide by zero; the figure saturates instead.
    double fps = static_cast<double>(NominalFrameRate) / static_cast<double>(frameStats.loadFigure) * 100.0;
    if (!(fps < static_cast<double>(std::numeric_limits<int32_t>::max()))) {
      frameStats.shownFps = std::numeric_limits<int32_t>::max();
    } else {
      frameStats.shownFps = static_cast<int32_t>(fps);
    }
  } else {
    frameStats.shownFps = static_cast<int32_t>(shown);
  }

  DrawReplayMark();
  DrawDebugOverlay();
  // A lost picture gets the device reset; the next frame simply tries again.
  if (device && !device->Present()) device->Reset();
  NoteFrameDrawTime(platform.clock->PerformanceCounter() - drawStart, platform.clock->PerformanceFrequency());
}

void LeaveScene() {
  switch (SceneCode) {
    case SceneGame: GameTeardown(); break;
    case SceneTitle: TitleTeardown(); break;
    case SceneQuit:
      SaveSettingsAndRanking(settings);
      FreeCommonResources();
      break;
    default: break;
  }
}

uint32_t PacerIdleMilliseconds() { return idleMilliseconds; }

uint32_t NextFrameDueTime() {
  if (framePacer.targetRate == 0) return Now();
  uint32_t step = ((framePacer.fraction & 0xFFFF) + framePacer.period) >> 16;
  return framePacer.baseTime + step;
}

std::string TakeScreenshot() {
  // The first number whose name nothing holds in any form: a name is only
  // looked at, never opened, and the picture is created as a new file, so a
  // pipe or a link of that name (even one pointing elsewhere) is passed by.
  char name[32];
  for (int tries = 0; tries < 10000; ++tries) {
    std::snprintf(name, sizeof name, ScreenshotNameFormat, screenshotCounter);
    struct stat st;
    if (::lstat(name, &st) == 0 || errno != ENOENT) {
      ++screenshotCounter;
      continue;
    }
    ++screenshotCounter;
    // Taken in the meantime by someone else: on to the next number.
    if (SaveBackBuffer(name, true) || ::lstat(name, &st) != 0) return name;
  }
  return name;
}

void ShellWindowHandler::OnDestroy() {
  if (SceneCode == SceneGame) ReplayGameBroken();
  SceneCode = SceneQuit;
  LeaveScene();
  if (platform.window) platform.window->PostQuit(0);
}

void ShellWindowHandler::OnActivate() { InitInput(); }

void ShellWindowHandler::OnDeactivate() {
  // Menus go on as they are; a game pauses on its next frame (PadAndFocusInput).
  if (SceneCode == SceneGame && options.autoPause) autoPauseRequested = true;
}

void LeaveForTitle() {
  autoPauseRequested = false;
  LeaveScene();
  SceneCode = SceneTitle;
  TitleInit();
}

void ShellWindowHandler::OnKeyDown(int virtualKey) {
  if (virtualKey != KeyEscape) return;
  if (SceneCode == SceneGame) ReplayGameBroken();
  // Watching a replay, Escape ends the program as it does on the title.
  if (SceneCode == SceneTitle || ReplayPlaying()) {
    if (SceneCode != SceneTitle) LeaveScene();
    SceneCode = SceneQuit;
    LeaveScene();
    if (platform.window) platform.window->Close();
  } else {
    LeaveForTitle();
  }
}

void ShellWindowHandler::OnHotKey(int id) {
  if (id == kHotKeyPrint || id == kHotKeyAltPrint) {
    if (!ScreenshotRequest) ScreenshotRequest = 1;
  } else if (id == kHotKeyShiftPrint) {
    ScreenshotRequest = 1;
    continuousCapture = 1;
    captureToggle = 1;
  }
}

bool ShellStartUp(ShellHost& host, std::string* startError) {
  LoadSettingsAndRanking();
  LoadOptions();
  const Options fromFile = options;
  host.AdjustOptions(options);
  KeepCommandLineOptionsForThisRun(fromFile);

  int32_t windowSize = SettingsWindowSize();
  FullScreen = windowSize == kFullScreenWindowSize ? 1 : 0;
  if (windowModeRequest >= 0) FullScreen = windowModeRequest ? 1 : 0;
  // Ctrl held at start inverts the choice for this run only.
  if (KeyHeld(KeyControl)) FullScreen ^= 1;

  std::string error;
  const WindowRect& r = WindowSizeTable[FullScreen ? kFullScreenWindowSize : windowSize];
  if (!host.CreateMainWindow(FullScreen != 0, r.right - r.left, r.bottom - r.top, &error)) {
    return StartUpFailed("cannot create the window: " + error, startError);
  }

  SeedRandom(host.RandomSeed());
  if (!host.CreateGraphicsDevice(&error)) {
    return StartUpFailed("cannot create the graphics device: " + error, startError);
  }
  if (!CreateRenderDevice(platform.device, FullScreen != 0)) {
    return StartUpFailed("cannot set up the render device", startError);
  }
  ApplyPresentOptions();
  InitSound(platform.window);

  ResetFramePacer(60);
  SetProjection(0.7853982f, 1.0f, 150.0f);
  LoadCommonResources();
  SceneCode = SceneTitle;
  TitleInit();
  // Print Screen needs no claiming: the window reads it as a key while it has the focus.
  return true;
}

LoopPass MainLoopPass(int* exitCode) {
  LoopPass result;
  bool quit = false;
  int code = 0;
  if (platform.window && platform.window->PumpOne(shellWindowHandler, quit, code)) {
    if (quit) {
      if (exitCode) *exitCode = code;
      return LoopPass::Quit;
    }
    result = LoopPass::Message;
  } else if (!FrameUpdate()) {
    result = LoopPass::Idle;
  } else {
    FrameDraw();
    ReplayAfterFrame();
    result = LoopPass::Frame;
    if (continuousCapture) {
      // Enter held after a frame ends continuous capture without taking that frame.
      if (KeyHeld(KeyReturn)) {
        ScreenshotRequest = 0;
        continuousCapture = 0;
        captureToggle = 0;
        return result;
      }
      if (captureToggle == 1) ScreenshotRequest = 1;
      captureToggle ^= 1;
    }
  }
  if (ScreenshotRequest) {
    TakeScreenshot();
    ScreenshotRequest = 0;
  }
  return result;
}

int RunMainLoop() {
  for (;;) {
    int exitCode = 0;
    LoopPass pass = MainLoopPass(&exitCode);
    if (pass == LoopPass::Quit) return exitCode;
    if (pass == LoopPass::Idle) WaitForNextFrame();
  }
}

void ShellShutDown() {
  LeaveScene();
  ReleaseRenderDevice();
  // The music workers and the mixer stop before the process goes.
  ShutdownSound();
}

}  // namespace nimbrel
