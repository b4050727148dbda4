// The one main window on SDL: created for OpenGL, windowed and centred or as a
// borderless desktop-sized window; its events are handed to the shell.
#pragma once

#include <string>

#include "platform/platform.h"

struct SDL_Window;

namespace nimbrel {

// Starts SDL's video and event handling (once per process). False with a reason.
bool StartSdlVideo(std::string* error);
void StopSdlVideo();

class SdlWindow : public Window {
 public:
  ~SdlWindow() override;
  // Windowed: a client area of width x height, centred, not resizable.
  // Full screen: the desktop's size without borders, the mouse cursor hidden.
  bool Create(const std::string& title, bool fullScreen, int width, int height, std::string* error);
  SDL_Window* handle() const { return window_; }

  bool PumpOne(WindowHandler& handler, bool& quit, int& exitCode) override;
  void PostQuit(int exitCode) override;
  void Close() override;
  void MessageBox(const std::string& title, const std::string& text) override;
  bool Shown() override;
  bool TakeRepaint() override;

 private:
  SDL_Window* window_ = nullptr;
  bool destroyed_ = false;
  bool repaint_ = false;
};

// A message box without a window, for errors before one exists.
void ShowErrorBox(const std::string& title, const std::string& text);

}  // namespace nimbrel
