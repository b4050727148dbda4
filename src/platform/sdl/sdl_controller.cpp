#include "platform/sdl/sdl_controller.h"

#include <SDL.h>

namespace nimbrel {

namespace {

// Buttons 1 to 16 of a pad SDL knows the layout of, in the order a classic
// joystick driver numbers them. Triggers count as buttons 11 and 12.
constexpr int TriggerLeft = -1;
constexpr int TriggerRight = -2;
constexpr int PadButtons[16] = {
    SDL_CONTROLLER_BUTTON_A,              // button 1
    SDL_CONTROLLER_BUTTON_B,              // button 2
    SDL_CONTROLLER_BUTTON_X,              // button 3
    SDL_CONTROLLER_BUTTON_Y,              // button 4
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,   // button 5
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,  // button 6
    SDL_CONTROLLER_BUTTON_BACK,           // button 7
    SDL_CONTROLLER_BUTTON_START,          // button 8
    SDL_CONTROLLER_BUTTON_LEFTSTICK,      // button 9
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,     // button 10
    TriggerLeft,                          // button 11
    TriggerRight,                         // button 12
    SDL_CONTROLLER_BUTTON_GUIDE,          // button 13
    SDL_CONTROLLER_BUTTON_MISC1,          // button 14
    SDL_CONTROLLER_BUTTON_PADDLE1,        // button 15
    SDL_CONTROLLER_BUTTON_PADDLE2,        // button 16
};

// A trigger counts as pressed beyond half its travel.
constexpr Sint16 TriggerThreshold = 16384;

int32_t ScaleAxis(Sint16 v) {
  int32_t scaled = static_cast<int32_t>(v) * 1000 / 32767;
  return scaled < -1000 ? -1000 : scaled > 1000 ? 1000 : scaled;
}

class SdlController : public Controller {
 public:
  ~SdlController() override {
    Close();
    if (initialized_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  bool Open() override {
    if (!initialized_) {
      if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
      initialized_ = true;
    }
    Close();
    int count = SDL_NumJoysticks();
    knownDevices_ = count;
    for (int i = 0; i < count && pad_ == nullptr && stick_ == nullptr; ++i) {
      if (SDL_IsGameController(i))
        pad_ = SDL_GameControllerOpen(i);
      else
        stick_ = SDL_JoystickOpen(i);
    }
    return pad_ != nullptr || stick_ != nullptr;
  }

  bool Read(ControllerState& out) override {
    if (!initialized_) return false;
    if (pad_ != nullptr && !SDL_GameControllerGetAttached(pad_)) Close();
    if (stick_ != nullptr && !SDL_JoystickGetAttached(stick_)) Close();
    // Look again only when SDL's device list changed, so a device that cannot be
    // opened is not retried every frame.
    if (pad_ == nullptr && stick_ == nullptr) {
      if (SDL_NumJoysticks() == knownDevices_ || !Open()) return false;
    }
    out = ControllerState{};
    if (pad_ != nullptr)
      ReadPad(out);
    else
      ReadStick(out);
    return true;
  }

 private:
  void ReadPad(ControllerState& out) {
    for (int b = 0; b < 16; ++b) {
      int button = PadButtons[b];
      if (button == TriggerLeft)
        out.buttons[b] = SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > TriggerThreshold;
      else if (button == TriggerRight)
        out.buttons[b] = SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > TriggerThreshold;
      else
        out.buttons[b] = SDL_GameControllerGetButton(pad_, static_cast<SDL_GameControllerButton>(button)) != 0;
    }
    out.x = ScaleAxis(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX));
    out.y = ScaleAxis(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY));
    if (SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) out.x = -1000;
    if (SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) out.x = 1000;
    if (SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_UP)) out.y = -1000;
    if (SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) out.y = 1000;
  }

  void ReadStick(ControllerState& out) {
    int buttons = SDL_JoystickNumButtons(stick_);
    for (int b = 0; b < 16 && b < buttons; ++b) out.buttons[b] = SDL_JoystickGetButton(stick_, b) != 0;
    int axes = SDL_JoystickNumAxes(stick_);
    if (axes > 0) out.x = ScaleAxis(SDL_JoystickGetAxis(stick_, 0));
    if (axes > 1) out.y = ScaleAxis(SDL_JoystickGetAxis(stick_, 1));
    if (SDL_JoystickNumHats(stick_) > 0) {
      Uint8 hat = SDL_JoystickGetHat(stick_, 0);
      if (hat & SDL_HAT_LEFT) out.x = -1000;
      if (hat & SDL_HAT_RIGHT) out.x = 1000;
      if (hat & SDL_HAT_UP) out.y = -1000;
      if (hat & SDL_HAT_DOWN) out.y = 1000;
    }
  }

  void Close() {
    if (pad_ != nullptr) SDL_GameControllerClose(pad_);
    if (stick_ != nullptr) SDL_JoystickClose(stick_);
    pad_ = nullptr;
    stick_ = nullptr;
  }

  bool initialized_ = false;
  int knownDevices_ = 0;
  SDL_GameController* pad_ = nullptr;
  SDL_Joystick* stick_ = nullptr;  // a device SDL knows no pad layout for
};

}  // namespace

std::unique_ptr<Controller> CreateSdlController() { return std::make_unique<SdlController>(); }

}  // namespace nimbrel
