#include "platform/sdl/sdl_window.h"

#include <SDL.h>

#include <utility>
#include <stdlib.h>

#include "platform/gl/gl_device.h"
#include "platform/sdl/sdl_keyboard.h"

namespace nimbrel {

namespace {

// Our own events: the quit message and the close request.
Uint32 quitEvent = static_cast<Uint32>(-1);
Uint32 closeEvent = static_cast<Uint32>(-1);

bool RegisterOwnEvents() {
  if (quitEvent != static_cast<Uint32>(-1)) return true;
  Uint32 first = SDL_RegisterEvents(2);
  if (first == static_cast<Uint32>(-1)) return false;
  quitEvent = first;
  closeEvent = first + 1;
  return true;
}

void PushOwnEvent(Uint32 type, int code) {
  SDL_Event e{};
  e.type = type;
  e.user.code = code;
  SDL_PushEvent(&e);
}

}  // namespace

bool StartSdlVideo(std::string* error) {
  // The window's class name on X11 and its app id on Wayland; SDL reads these
  // from the environment when video starts. A packager's own choice stays.
  setenv("SDL_VIDEO_X11_WMCLASS", "DORUDOR", 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", "DORUDOR", 0);
  // The game keeps running its clock while the window is in the background.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  LimitSoftwareRasteriserThreads();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (error) *error = SDL_GetError();
    return false;
  }
  if (!RegisterOwnEvents()) {
    if (error) *error = "no SDL user events left";
    return false;
  }
  return true;
}

void StopSdlVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS); }

SdlWindow::~SdlWindow() {
  if (window_) SDL_DestroyWindow(window_);
}

bool SdlWindow::Create(const std::string& title, bool fullScreen, int width, int height, std::string* error) {
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (fullScreen) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    // Desktop-sized from the start, so it covers the screen even where no window
    // manager acts on the full-screen request.
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      x = y = 0;
      width = mode.w;
      height = mode.h;
    }
  }
  window_ = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
  if (!window_) {
    if (error) *error = SDL_GetError();
    return false;
  }
  if (fullScreen) SDL_ShowCursor(SDL_DISABLE);
  return true;
}

bool SdlWindow::PumpOne(WindowHandler& handler, bool& quit, int& exitCode) {
  SDL_Event e;
  if (!SDL_PollEvent(&e)) return false;
  if (e.type == quitEvent) {
    quit = true;
    exitCode = e.user.code;
    return true;
  }
  if (e.type == closeEvent || e.type == SDL_QUIT) {
    // Closing destroys the window once; the shell hears of it as a destruction.
    if (!destroyed_) {
      destroyed_ = true;
      if (window_) SDL_HideWindow(window_);
      handler.OnDestroy();
    }
    return true;
  }
  switch (e.type) {
    case SDL_WINDOWEVENT:
      if (window_ && e.window.windowID != SDL_GetWindowID(window_)) break;
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        PushOwnEvent(closeEvent, 0);
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        handler.OnActivate();
      }
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
          e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        repaint_ = true;
      }
      break;
    case SDL_KEYDOWN: {
      // Print Screen cannot be claimed system-wide here; it is read as a key
      // while the window has the focus, by its modifier as the three hot keys.
      if (e.key.keysym.scancode == SDL_SCANCODE_PRINTSCREEN) {
        Uint16 mod = e.key.keysym.mod & (KMOD_SHIFT | KMOD_ALT | KMOD_CTRL | KMOD_GUI);
        if (mod == 0) {
          handler.OnHotKey(kHotKeyPrint);
        } else if (mod & KMOD_ALT && !(mod & ~KMOD_ALT)) {
          handler.OnHotKey(kHotKeyAltPrint);
        } else if (mod & KMOD_SHIFT && !(mod & ~KMOD_SHIFT)) {
          handler.OnHotKey(kHotKeyShiftPrint);
        }
        break;
      }
      int vk = VirtualKeyFromScancode(e.key.keysym.scancode);
      if (vk != 0) handler.OnKeyDown(vk);
      break;
    }
    default: break;
  }
  return true;
}

bool SdlWindow::Shown() {
  return !window_ || !(SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
}

bool SdlWindow::TakeRepaint() { return std::exchange(repaint_, false); }

void SdlWindow::PostQuit(int exitCode) { PushOwnEvent(quitEvent, exitCode); }

void SdlWindow::Close() { PushOwnEvent(closeEvent, 0); }

void SdlWindow::MessageBox(const std::string& title, const std::string& text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), window_);
}

void ShowErrorBox(const std::string& title, const std::string& text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

}  // namespace nimbrel
