// The keyboard by virtual-key code, read from SDL's key state.
#pragma once

#include "platform/platform.h"

struct SDL_Window;

namespace nimbrel {

class SdlKeyboard : public Keyboard {
 public:
  // Until the window exists, keys are asked of the display server directly.
  void SetWindow(SDL_Window* window) { window_ = window; }
  bool KeyDown(int virtualKey) override;
  bool HasFocus() override;

 private:
  SDL_Window* window_ = nullptr;
};

// Whether a modifier key (Shift, Ctrl, Alt) is down before any window of ours
// exists: SDL learns the key state only from focus and key events, so this asks
// the X server when there is one, and answers false otherwise.
bool ModifierDownBeforeWindow(int virtualKey);

// The virtual-key code of an SDL scancode, 0 for keys the game has no code for.
int VirtualKeyFromScancode(int scancode);

}  // namespace nimbrel
