// The spine of the program: start-up order, the message loop, the frame pacer,
// scene dispatch, Escape and quit, and screenshots.
#pragma once

#include <cstdint>
#include <string>

#include "files/settings.h"
#include "platform/platform.h"

namespace nimbrel {

enum SceneCodeValue : int32_t {
  SceneGame = 0,
  SceneTitle = 1,
  SceneQuit = 255,
};

// Client rectangles by the settings' windowSize; row 5 is full screen.
struct WindowRect {
  int32_t left, top, right, bottom;
};
constexpr int kWindowSizeCount = 6;
constexpr int kFullScreenWindowSize = 5;
extern const WindowRect WindowSizeTable[kWindowSizeCount];


// Reset as a whole by ResetFramePacer.
struct FramePacer {
  uint32_t targetRate;      // frames per second; 0 = unpaced
  uint32_t period;          // 16.16 fixed-point milliseconds
  uint32_t fraction;        // only the low 16 bits carry between polls
  uint32_t baseTime;        // ms: when the last frame was due
  uint32_t pollCount;
  uint32_t lateCount;       // frames three or more periods late since the last latch
  uint32_t shownLateCount;
  uint8_t SkipDraw;
};

struct FrameStats {
  int32_t shownFps;
  float loadFigure;
};

// Shell state.
extern int32_t SceneCode;
extern uint32_t NominalFrameRate;
extern uint32_t FullScreen;
extern uint32_t ScreenshotRequest;
extern uint32_t continuousCapture;
extern uint32_t captureToggle;
extern int32_t screenshotCounter;
extern uint64_t updateStartTimestamp;
extern FramePacer framePacer;
extern FrameStats frameStats;
// The command line's window mode for this run: -1 as the settings say, 0 in a
// window, 1 full screen. Never stored; Ctrl held at start still inverts it.
extern int32_t windowModeRequest;

void ResetFramePacer(uint32_t rate);
int FrameUpdate();
void FrameDraw();
// Hands a scene that asked to leave over to the next (FrameDraw calls it after the
// scene's draw).
void ChangeScene();
void LeaveScene();

// Milliseconds the last FrameUpdate that ran no frame found before the frame is due
// (0 after a frame ran). Only the loop's idle sleep reads it.
uint32_t PacerIdleMilliseconds();
// The time at which the next poll would find a frame exactly due (the headless
// runner's virtual clock steps to it).
uint32_t NextFrameDueTime();

// Forms "ScreenShot%04d.bmp" from the counter, skipping names already taken, and
// saves the back buffer there. Returns the name written.
std::string TakeScreenshot();

// The window's events, handled as the shell's window procedure.
class ShellWindowHandler : public WindowHandler {
 public:
  void OnDestroy() override;
  void OnActivate() override;
  void OnKeyDown(int virtualKey) override;
  void OnHotKey(int id) override;
};
extern ShellWindowHandler shellWindowHandler;

// What the process entry provides to start-up: the machine-dependent pieces.
class ShellHost {
 public:
  virtual ~ShellHost() = default;
  // Creates the main window: windowed with the given client size, centred, or
  // full screen. Sets platform.window.
  virtual bool CreateMainWindow(bool fullScreen, int clientWidth, int clientHeight, std::string* error) = 0;
  // Creates the graphics device on the main window. Sets platform.device.
  virtual bool CreateGraphicsDevice(std::string* error) = 0;
  // The random seed: the millisecond clock in the game, a fixed seed headless.
  virtual uint32_t RandomSeed() = 0;
};

// Runs start-up in order. On a failure it reports the error (stderr, and a
// message box once a window exists), gives it in `error` and returns false.
bool ShellStartUp(ShellHost& host, std::string* error = nullptr);

enum class LoopPass { Message, Idle, Frame, Quit };
// One pass of the message loop. `exitCode` is set when Quit is returned.
LoopPass MainLoopPass(int* exitCode);
// The loop as the game runs it: passes until quit, yielding the core while no
// frame is near.
int RunMainLoop();
// After the loop: leave the scene and release the render device.
void ShellShutDown();

}  // namespace nimbrel
