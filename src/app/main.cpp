// Process entry of the game: the SDL backends, then the shell's start-up and loop.
#include <cstdio>
#include <memory>
#include <string>

#include "app/replay.h"
#include "app/shell.h"
#include "platform/gl/gl_device.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_clock.h"
#include "platform/sdl/sdl_controller.h"
#include "platform/sdl/sdl_keyboard.h"
#include "platform/sdl/sdl_window.h"
#include "sound/audio_mixer.h"

namespace nimbrel {
namespace {

constexpr const char* kWindowTitle = "Nimbrel -ミルネア-";

class GameHost : public ShellHost {
 public:
  bool CreateMainWindow(bool fullScreen, int clientWidth, int clientHeight, std::string* error) override {
    if (!window.Create(kWindowTitle, fullScreen, clientWidth, clientHeight, error)) return false;
    platform.window = &window;
    keyboard.SetWindow(window.handle());
    return true;
  }

  bool CreateGraphicsDevice(std::string* error) override {
    device = CreateGLDevice(window.handle(), error);
    platform.device = device.get();
    return device != nullptr;
  }

  uint32_t RandomSeed() override { return clock.Milliseconds(); }

  SdlClock clock;
  SdlKeyboard keyboard;
  SdlWindow window;
  SdlAudioOutput audioOutput;
  SoftwareMixer audio{&audioOutput, false};
  std::unique_ptr<Controller> controller = CreateSdlController();
  std::unique_ptr<gfx::Device> device;
};

int Run(int argc, char** argv) {
  std::string error;
  Replay replay;
  std::string replayFile;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--replay" && i + 1 < argc) {
      replayFile = argv[++i];
    } else {
      std::fprintf(stderr, "usage: nimbrel [--replay FILE]\n");
      return 2;
    }
  }
  if (!replayFile.empty() && !LoadReplayFile(replayFile, &replay, &error)) {
    DebugOutput(error);
    ShowErrorBox("Nimbrel", error);
    return 2;
  }
  if (!StartSdlVideo(&error)) {
    DebugOutput("cannot start SDL video: " + error);
    ShowErrorBox("Nimbrel", "cannot start SDL video: " + error);
    return 1;
  }
  int exitCode = 1;
  {
    GameHost host;
    platform.clock = &host.clock;
    platform.keyboard = &host.keyboard;
    platform.controller = host.controller.get();
    platform.audio = &host.audio;
    if (ShellStartUp(host, &error)) {
      // Every game started from the menus is kept as a replay; watching one records nothing.
      if (replayFile.empty()) {
        SetReplayRecording(true);
      } else {
        StartReplayPlayback(replay, true);
      }
      exitCode = RunMainLoop();
      ShellShutDown();
    } else if (!platform.window) {
      // Without a window the shell had nowhere to show the message.
      ShowErrorBox("Nimbrel", error);
    }
    platform = Platform{};
  }
  StopSdlVideo();
  return exitCode;
}

}  // namespace
}  // namespace nimbrel

int main(int argc, char** argv) { return nimbrel::Run(argc, argv); }
