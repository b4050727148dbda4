// The SDL window's event translation: what the shell hears for closing, focus,
// Escape and the three Print Screen variants. Runs on SDL's offscreen driver.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/shell.h"
#include "platform/sdl/sdl_window.h"

namespace nimbrel {
namespace {

class EventLog : public WindowHandler {
 public:
  void OnDestroy() override { log.push_back("destroy"); }
  void OnActivate() override { log.push_back("activate"); }
  void OnKeyDown(int vk) override { log.push_back("key " + std::to_string(vk)); }
  void OnHotKey(int id) override { log.push_back("hotkey " + std::to_string(id)); }
  std::vector<std::string> log;
};

void PushKey(SDL_Scancode scancode, Uint16 mod) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

TEST(SdlWindowTest, EventsReachTheShellAsItsWindowMessages) {
  std::string error;
  ASSERT_TRUE(StartSdlVideo(&error)) << error;
  {
    SdlWindow window;
    ASSERT_TRUE(window.Create("test", false, 640, 480, &error)) << error;
    EventLog handler;
    bool quit = false;
    int code = -1;
    auto drain = [&] {
      // Bounded: SDL may add events of its own (exposure, focus).
      for (int i = 0; i < 1000 && !quit && window.PumpOne(handler, quit, code); ++i) {
      }
    };
    drain();
    handler.log.clear();

    PushKey(SDL_SCANCODE_ESCAPE, 0);
    PushKey(SDL_SCANCODE_PRINTSCREEN, 0);
    PushKey(SDL_SCANCODE_PRINTSCREEN, KMOD_LALT);
    PushKey(SDL_SCANCODE_PRINTSCREEN, KMOD_RSHIFT);
    PushKey(SDL_SCANCODE_PRINTSCREEN, KMOD_LSHIFT | KMOD_LALT);  // no such hot key
    PushKey(SDL_SCANCODE_PRINTSCREEN, KMOD_NUM);                 // lock keys do not count
    PushKey(SDL_SCANCODE_Z, 0);
    drain();
    EXPECT_EQ(handler.log, (std::vector<std::string>{"key 27", "hotkey 48897", "hotkey 48898", "hotkey 48899",
                                                     "hotkey 48897", "key 90"}));

    // Closing destroys the window once, however many close requests follow.
    handler.log.clear();
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(window.handle());
    SDL_PushEvent(&close);
    window.Close();
    SDL_Event sdlQuit{};
    sdlQuit.type = SDL_QUIT;
    SDL_PushEvent(&sdlQuit);
    drain();
    EXPECT_EQ(handler.log, std::vector<std::string>{"destroy"});
    EXPECT_FALSE(quit);

    window.PostQuit(3);
    drain();
    EXPECT_TRUE(quit);
    EXPECT_EQ(code, 3);
  }
  StopSdlVideo();
}

// A hidden or minimised window is not worth drawing into; shown again, it asks
// for its picture once.
TEST(SdlWindowTest, HiddenWindowsAreNotShownAndAskForARepaintWhenShownAgain) {
  std::string error;
  ASSERT_TRUE(StartSdlVideo(&error)) << error;
  {
    SdlWindow window;
    ASSERT_TRUE(window.Create("test", false, 640, 480, &error)) << error;
    EventLog handler;
    bool quit = false;
    int code = -1;
    auto drain = [&] {
      for (int i = 0; i < 1000 && window.PumpOne(handler, quit, code); ++i) {
      }
    };
    drain();
    window.TakeRepaint();
    EXPECT_TRUE(window.Shown());
    SDL_HideWindow(window.handle());
    drain();
    EXPECT_FALSE(window.Shown());
    SDL_ShowWindow(window.handle());
    drain();
    EXPECT_TRUE(window.Shown());
    EXPECT_TRUE(window.TakeRepaint());
    EXPECT_FALSE(window.TakeRepaint());  // once
  }
  StopSdlVideo();
}

// The window class defaults to the game's own; a packager's choice is kept.
TEST(SdlWindowTest, StartingVideoKeepsAPackagersWindowClass) {
  struct Case {
    const char* given;  // nullptr: not set
    const char* want;
  } cases[] = {{nullptr, "DORUDOR"}, {"packaged-nimbrel", "packaged-nimbrel"}};
  for (const Case& c : cases) {
    for (const char* name : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"}) {
      if (c.given) {
        setenv(name, c.given, 1);
      } else {
        unsetenv(name);
      }
    }
    std::string error;
    ASSERT_TRUE(StartSdlVideo(&error)) << error;
    StopSdlVideo();
    for (const char* name : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"}) {
      const char* value = std::getenv(name);
      EXPECT_STREQ(value ? value : "(unset)", c.want) << name;
      unsetenv(name);
    }
  }
}

}  // namespace
}  // namespace nimbrel
