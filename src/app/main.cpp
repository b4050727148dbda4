// Process entry of the game: the SDL backends, then the shell's start-up and loop.
#include <cstdio>
#include <memory>
#include <string>

#include "app/shell.h"
#include "files/options.h"
#include "platform/gl/gl_device.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_clock.h"
#include "platform/sdl/sdl_controller.h"
#include "platform/sdl/sdl_keyboard.h"
#include "platform/sdl/sdl_window.h"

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
  SdlAudio audio;
  std::unique_ptr<Controller> controller = CreateSdlController();
  std::unique_ptr<gfx::Device> device;
};

// --lang ja|en: the interface language of this run. False with a message for
// anything else on the command line.
bool ParseLanguageArgument(int argc, char** argv, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    Language language;
    if (arg == "--lang" && i + 1 < argc && ParseLanguage(argv[i + 1], language)) {
      SetLanguageOverride(language);
      ++i;
    } else if (arg == "--lang") {
      *error = i + 1 < argc ? "--lang: expected ja or en, got " + std::string(argv[i + 1]) : "--lang needs ja or en";
      return false;
    } else {
      *error = "unknown option " + arg + "\nusage: nimbrel [--lang ja|en]";
      return false;
    }
  }
  return true;
}

int Run(int argc, char** argv) {
  std::string error;
  if (!ParseLanguageArgument(argc, argv, &error)) {
    std::fprintf(stderr, "nimbrel: %s\n", error.c_str());
    return 2;
  }
  LoadOptions();
  ChooseFirstLanguage();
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
