// Process entry of the browser build: the SDL backends on the page's canvas, the
// shell's start-up, and the shell's loop run pass by pass from the browser's
// frame callback (a page may not loop by itself). The saves are kept in the
// page's storage (platform/web/web_saves.h).
#include <memory>
#include <string>

#include "app/shell.h"
#include "files/options.h"
#include "files/settings.h"
#include "fs/file_system.h"
#include "platform/gl/gl_device.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_clock.h"
#include "platform/sdl/sdl_controller.h"
#include "platform/sdl/sdl_keyboard.h"
#include "platform/sdl/sdl_window.h"
#include "platform/web/web_page.h"
#include "platform/web/web_saves.h"
#include "report/state_json.h"
#include "sound/audio_mixer.h"

namespace nimbrel {
namespace {

constexpr const char* kWindowTitle = "Nimbrel -ミルネア-";
// The canvas holds the game's own 640x480 picture; the page scales it.
constexpr int kCanvasWidth = 640;
constexpr int kCanvasHeight = 480;
// A browser calls back once per display frame; a display slower than the game's
// 60 Hz gets the due frames run back to back, as the pacer catches up. Past
// this many in one callback the rest wait for the next (the pacer itself drops
// a backlog of a quarter second).
constexpr int kMaxFramesPerCallback = 8;

// The keyboard of the canvas. Before the window exists the desktop keyboard asks
// the display server about the modifiers (Ctrl held at start); a page has none
// to ask, and no key is down yet.
class WebKeyboard : public Keyboard {
 public:
  void SetWindow(SDL_Window* window) {
    keys_.SetWindow(window);
    ready_ = window != nullptr;
  }
  bool KeyDown(int virtualKey) override { return ready_ && keys_.KeyDown(virtualKey); }
  bool HasFocus() override { return ready_ && keys_.HasFocus(); }

 private:
  SdlKeyboard keys_;
  bool ready_ = false;
};

class WebHost : public ShellHost {
 public:
  // The page decides the size and full screen; the window is always the canvas.
  bool CreateMainWindow(bool, int, int, std::string* error) override {
    if (!window.Create(kWindowTitle, false, kCanvasWidth, kCanvasHeight, error)) return false;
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
  WebKeyboard keyboard;
  SdlWindow window;
  SdlAudioOutput audioOutput;
  SoftwareMixer audio{&audioOutput, false};
  std::unique_ptr<Controller> controller = CreateSdlController();
  std::unique_ptr<gfx::Device> device;
};

WebHost* host = nullptr;
uint32_t framesRun = 0;

// The game has quit (Escape on the title): it saved as it always does; the page
// offers to start it again.
void Finish(int exitCode) {
  StopFrameLoop();
  ShellShutDown();
  platform = Platform{};
  delete host;
  host = nullptr;
  StopSdlVideo();
  TellPage("quit", std::to_string(exitCode));
}

void FrameCallback() {
  int frames = 0;
  for (;;) {
    int exitCode = 0;
    const LoopPass pass = MainLoopPass(&exitCode);
    if (pass == LoopPass::Quit) {
      Finish(exitCode);
      return;
    }
    if (pass == LoopPass::Idle) return;
    if (pass == LoopPass::Frame) {
      ++framesRun;
      if (++frames == kMaxFramesPerCallback) return;
    }
  }
}

int Start() {
  std::string error;
  if (!StartSdlVideo(&error)) {
    TellPage("error", "cannot start SDL video: " + error);
    return 1;
  }
  RestoreKeptFiles();
  wholeFileReplacedHook = KeepReplacedFile;
  // As the window does: the options beside the settings; a first start stores
  // the language the environment asks for.
  LoadOptions();
  ChooseFirstLanguage();
  host = new WebHost();
  platform.clock = &host->clock;
  platform.keyboard = &host->keyboard;
  platform.controller = host->controller.get();
  platform.audio = &host->audio;
  if (!ShellStartUp(*host, &error)) {
    TellPage("error", error);
    platform = Platform{};
    delete host;
    host = nullptr;
    return 1;
  }
  TellPage("started");
  RunFrameLoop(FrameCallback);
  return 0;
}

}  // namespace
}  // namespace nimbrel

extern "C" {

// Called by the page (exported by name at link time).

// The state as the headless tool reports it (the page's test reads it).
const char* nimbrel_web_state() {
  static std::string json;
  json = nimbrel::host ? nimbrel::StateJson(nimbrel::framesRun) : "{}";
  return json.c_str();
}

// The page is going away or out of sight: the files are saved as closing the
// window saves them, so nothing played is lost with the tab.
void nimbrel_web_save() {
  if (nimbrel::host) nimbrel::SaveSettingsAndRanking(nimbrel::settings);
}

}  // extern "C"

int main() { return nimbrel::Start(); }
