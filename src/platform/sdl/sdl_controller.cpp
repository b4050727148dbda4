#include "platform/sdl/sdl_controller.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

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
// A stick counts as used (for the prompts) beyond a third of its travel, as the
// input slots read it.
constexpr int32_t ActiveAxis = 333;

int32_t ScaleAxis(Sint16 v) {
  int32_t scaled = static_cast<int32_t>(v) * 1000 / 32767;
  return scaled < -1000 ? -1000 : scaled > 1000 ? 1000 : scaled;
}

PadLayout LayoutOf(SDL_GameController* pad) {
  switch (SDL_GameControllerGetType(pad)) {
    case SDL_CONTROLLER_TYPE_XBOX360:
    case SDL_CONTROLLER_TYPE_XBOXONE: return PadLayout::Xbox;
    case SDL_CONTROLLER_TYPE_PS3:
    case SDL_CONTROLLER_TYPE_PS4:
    case SDL_CONTROLLER_TYPE_PS5: return PadLayout::PlayStation;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
#if SDL_VERSION_ATLEAST(2, 24, 0)
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
#endif
      return PadLayout::Nintendo;
    default: return PadLayout::Generic;
  }
}

// One open device: a pad with a known layout, or a joystick SDL knows none for.
struct Device {
  SDL_GameController* pad = nullptr;
  SDL_Joystick* stick = nullptr;

  bool Attached() const {
    return pad ? SDL_GameControllerGetAttached(pad) == SDL_TRUE : SDL_JoystickGetAttached(stick) == SDL_TRUE;
  }
};

void ReadPad(SDL_GameController* pad, ControllerState& out) {
  for (int b = 0; b < 16; ++b) {
    int button = PadButtons[b];
    if (button == TriggerLeft)
      out.buttons[b] = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > TriggerThreshold;
    else if (button == TriggerRight)
      out.buttons[b] = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > TriggerThreshold;
    else
      out.buttons[b] = SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(button)) != 0;
  }
  out.x = ScaleAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX));
  out.y = ScaleAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
  if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) out.x = -1000;
  if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) out.x = 1000;
  if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP)) out.y = -1000;
  if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) out.y = 1000;
}

void ReadStick(SDL_Joystick* stick, ControllerState& out) {
  int buttons = SDL_JoystickNumButtons(stick);
  for (int b = 0; b < 16 && b < buttons; ++b) out.buttons[b] = SDL_JoystickGetButton(stick, b) != 0;
  int axes = SDL_JoystickNumAxes(stick);
  if (axes > 0) out.x = ScaleAxis(SDL_JoystickGetAxis(stick, 0));
  if (axes > 1) out.y = ScaleAxis(SDL_JoystickGetAxis(stick, 1));
  if (SDL_JoystickNumHats(stick) > 0) {
    Uint8 hat = SDL_JoystickGetHat(stick, 0);
    if (hat & SDL_HAT_LEFT) out.x = -1000;
    if (hat & SDL_HAT_RIGHT) out.x = 1000;
    if (hat & SDL_HAT_UP) out.y = -1000;
    if (hat & SDL_HAT_DOWN) out.y = 1000;
  }
}

bool InUse(const ControllerState& s) {
  return std::any_of(std::begin(s.buttons), std::end(s.buttons), [](bool b) { return b; }) ||
         std::abs(s.x) > ActiveAxis || std::abs(s.y) > ActiveAxis;
}

// The axis pushed furthest wins, so a resting pad does not cancel a moving one.
int32_t Stronger(int32_t a, int32_t b) { return std::abs(b) > std::abs(a) ? b : a; }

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
    // Every pad SDL knows a layout for is read. A joystick it knows none for
    // (often a motion sensor or a wheel that never rests) is read only when no
    // such pad is attached, so it cannot hide or disturb a real pad.
    for (int i = 0; i < count; ++i) {
      if (!SDL_IsGameController(i)) continue;
      if (SDL_GameController* pad = SDL_GameControllerOpen(i)) devices_.push_back({pad, nullptr});
    }
    if (devices_.empty()) {
      for (int i = 0; i < count; ++i) {
        if (SDL_IsGameController(i)) continue;
        if (SDL_Joystick* stick = SDL_JoystickOpen(i)) devices_.push_back({nullptr, stick});
      }
    }
    return !devices_.empty();
  }

  bool Read(ControllerState& out) override {
    if (!initialized_) return false;
    // Look again whenever SDL's device list changed (a pad plugged in or pulled
    // out), and only then, so a device that cannot be opened is not retried
    // every frame.
    bool lost = std::any_of(devices_.begin(), devices_.end(), [](const Device& d) { return !d.Attached(); });
    if (lost || SDL_NumJoysticks() != knownDevices_) Open();
    if (devices_.empty()) return false;
    out = ControllerState{};
    for (const Device& d : devices_) {
      ControllerState one;
      if (d.pad)
        ReadPad(d.pad, one);
      else
        ReadStick(d.stick, one);
      for (int b = 0; b < 16; ++b) out.buttons[b] = out.buttons[b] || one.buttons[b];
      out.x = Stronger(out.x, one.x);
      out.y = Stronger(out.y, one.y);
      if (InUse(one)) lastLayout_ = d.pad ? LayoutOf(d.pad) : PadLayout::Generic;
    }
    return true;
  }

  PadLayout LastLayout() override { return lastLayout_; }

  void Rumble(float strength, uint32_t ms) override {
    strength = std::clamp(strength, 0.0f, 1.0f);
    const Uint16 low = static_cast<Uint16>(strength * 65535.0f);
    const Uint16 high = static_cast<Uint16>(strength * 0.6f * 65535.0f);
    for (const Device& d : devices_) {
      // A pad without motors answers with an error, which changes nothing.
      if (d.pad) SDL_GameControllerRumble(d.pad, low, high, ms);
    }
  }

 private:
  void Close() {
    for (const Device& d : devices_) {
      if (d.pad) SDL_GameControllerClose(d.pad);
      if (d.stick) SDL_JoystickClose(d.stick);
    }
    devices_.clear();
  }

  bool initialized_ = false;
  int knownDevices_ = 0;
  std::vector<Device> devices_;
  PadLayout lastLayout_ = PadLayout::Generic;
};

}  // namespace

std::unique_ptr<Controller> CreateSdlController() { return std::make_unique<SdlController>(); }

}  // namespace nimbrel
