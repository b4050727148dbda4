// The one main window on SDL: created for OpenGL, windowed and centred or as a
// borderless desktop-sized window; its events are handed to the shell. Alt+Enter
// and F11 switch between the two while the game runs, and the window can be
// resized (the device keeps the picture 4:3 inside it).
#pragma once

#include <signal.h>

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
  // Windowed: a client area of width x height, centred, resizable.
  // Full screen: the desktop's size without borders, the mouse cursor hidden;
  // width x height is then the size the window gets when switched back.
  bool Create(const std::string& title, bool fullScreen, int width, int height, std::string* error);
  SDL_Window* handle() const { return window_; }

  // Switches between full screen and the window; false when SDL refused.
  bool SetFullScreen(bool on);
  bool fullScreen() const { return fullScreen_; }

  bool PumpOne(WindowHandler& handler, bool& quit, int& exitCode) override;
  void PostQuit(int exitCode) override;
  void Close() override;
  void MessageBox(const std::string& title, const std::string& text) override;
  bool Shown() override;
  bool TakeRepaint() override;

 private:
  SDL_Window* window_ = nullptr;
  bool destroyed_ = false;
  bool fullScreen_ = false;
  int windowedWidth_ = 640, windowedHeight_ = 480;
  bool repaint_ = false;
};

// A message box without a window, for errors before one exists.
void ShowErrorBox(const std::string& title, const std::string& text);

// While a message box is open the game reads none of its events, so a
// terminate or interrupt request queued as one would wait for the box to be
// dismissed. For as long as one of these lives, those signals end the process
// at once, as they do any program; the former handling returns afterwards.
class TerminateSignalsEndTheProcess {
 public:
  TerminateSignalsEndTheProcess();
  ~TerminateSignalsEndTheProcess();
  TerminateSignalsEndTheProcess(const TerminateSignalsEndTheProcess&) = delete;
  TerminateSignalsEndTheProcess& operator=(const TerminateSignalsEndTheProcess&) = delete;

 private:
  struct sigaction saved_[2];
};

}  // namespace nimbrel
