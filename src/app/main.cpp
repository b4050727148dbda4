// Process entry of the game: the SDL backends, then the shell's start-up and loop.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/display_args.h"
#include "app/replay.h"
#include "app/shell.h"
#include "files/options.h"
#include "fs/data_folders.h"
#include "platform/gl/gl_device.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_clock.h"
#include "platform/sdl/sdl_controller.h"
#include "platform/sdl/sdl_keyboard.h"
#include "platform/sdl/sdl_window.h"
#include "render/repeat_skip.h"
#include "sound/audio_mixer.h"

#ifndef NIMBREL_INSTALL_DATA_RELATIVE
#define NIMBREL_INSTALL_DATA_RELATIVE "../share/nimbrel"
#endif

namespace nimbrel {
namespace {

constexpr const char* kWindowTitle = "Nimbrel -ミルネア-";

// The renderer the command line asked for, if it did, and how the picture
// reaches the window.
struct RendererChoice {
  bool given = false;
  Renderer renderer = Renderer::Auto;
  GLPresentPath present = GLPresentPath::Auto;
};

class GameHost : public ShellHost {
 public:
  bool CreateMainWindow(bool fullScreen, int clientWidth, int clientHeight, std::string* error) override {
    if (!window.Create(kWindowTitle, fullScreen, clientWidth, clientHeight, error)) return false;
    platform.window = &window;
    keyboard.SetWindow(window.handle());
    return true;
  }

  bool CreateGraphicsDevice(std::string* error) override {
    // The command line's renderer wins over the options file's.
    const Renderer r = renderer.given ? renderer.renderer : options.renderer;
    std::unique_ptr<gfx::Device> real = CreateGLDevice(
        window.handle(), error, r == Renderer::Gl ? GLApi::Desktop : r == Renderer::Gles ? GLApi::ES : GLApi::Auto,
        renderer.present);
    if (!real) return false;
    // Frames that would show the picture already on screen are left out.
    device = std::make_unique<RepeatSkipDevice>(std::move(real));
    platform.device = device.get();
    return true;
  }

  uint32_t RandomSeed() override { return clock.Milliseconds(); }
  void AdjustOptions(Options& o) override { ApplyOverrides(overrides, o); }

  SdlClock clock;
  SdlKeyboard keyboard;
  SdlWindow window;
  SdlAudioOutput audioOutput;
  SoftwareMixer audio{&audioOutput, false};
  std::unique_ptr<Controller> controller = CreateSdlController();
  std::unique_ptr<gfx::Device> device;
  RendererChoice renderer;
  OptionOverrides overrides;
};

// The game's own rows of the command line, after the shared ones.
void AddGameOptions(CommandLineTable& table, std::string* replayFile, RendererChoice* choice) {
  table.push_back({"--renderer", "auto|gl|gles", "OpenGL 3.3 core, OpenGL ES 3.0, or the first that works",
                   [choice](const std::string& v, std::string* error) {
                     if (!ParseRenderer(v, choice->renderer))
                       return *error = "--renderer: expected auto, gl or gles, got " + v, false;
                     choice->given = true;
                     return true;
                   }});
  table.push_back({"--present", "auto|gl|cpu",
                   "how the picture reaches the window: OpenGL, or through the CPU (software OpenGL on X11); auto "
                   "takes the cheaper for the driver",
                   [choice](const std::string& v, std::string* error) {
                     if (!ParsePresentPath(v, &choice->present))
                       return *error = "--present: expected auto, gl or cpu, got " + v, false;
                     return true;
                   }});
  table.push_back({"--replay", "FILE", "watch a saved replay", [replayFile](const std::string& v, std::string* error) {
                     if (v.empty()) return *error = "--replay: the file name is empty", false;
                     *replayFile = v;
                     return true;
                   }});
  table.push_back({"--fullscreen", "", "full screen for this run", [](const std::string&, std::string*) {
                     windowModeRequest = 1;
                     return true;
                   }});
  table.push_back({"--windowed", "", "in a window for this run", [](const std::string&, std::string*) {
                     windowModeRequest = 0;
                     return true;
                   }});
}

// --lang: the interface language of this run, over the options file's (not stored).
void AddLanguageOption(CommandLineTable& table) {
  table.push_back({"--lang", "ja|en", "the interface language of this run", [](const std::string& v, std::string* error) {
                     Language language;
                     if (!ParseLanguage(v, language)) return *error = "--lang: expected ja or en, got " + v, false;
                     SetLanguageOverride(language);
                     return true;
                   }});
}

bool StartUpFailed(const std::string& message) {
  DebugOutput(message);
  ShowErrorBox("Nimbrel", message);
  return false;
}

// Finds the game data and enters the folder the player's files go to.
bool EnterGameFolders(const CommonCommandLine& common) {
  DataFolderQuery query{common.dataDir, WorkingDir(), ExecutableDir(), NIMBREL_INSTALL_DATA_RELATIVE,
                        UserDataDir()};
  DataFolders folders;
  std::vector<std::string> searched;
  if (!FindDataFolders(query, &folders, &searched)) return StartUpFailed(NoDataMessage(searched));
  std::string error;
  if (!EnterDataFolders(folders, &error)) return StartUpFailed(error);
  return true;
}

int Run(int argc, char** argv) {
  CommandLineTable table;
  CommonCommandLine common;
  std::string replayFile;
  RendererChoice renderer;
  AddCommonOptions(table, common);
  AddGameOptions(table, &replayFile, &renderer);
  OptionOverrides overrides;
  AddDisplayOptions(table, &overrides);
  AddLanguageOption(table);
  if (int status = HandleCommandLine("nimbrel", argc, argv, table, common); status >= 0) return status;
  std::string error;
  // Read from where the game was started, before it moves to its data folder.
  Replay replay;
  if (!replayFile.empty() && !LoadReplayFile(replayFile, &replay, &error)) {
    DebugOutput(error);
    ShowErrorBox("Nimbrel", error);
    return 2;
  }
  if (!EnterGameFolders(common)) return 1;
  // The options file lives beside the player's settings; a first start stores the
  // language the environment asks for.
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
    host.renderer = renderer;
    host.overrides = overrides;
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
