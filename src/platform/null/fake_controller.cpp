/*
 * Plugs a virtual joystick into SDL so that code reading SDL devices gets input without hardware.
 * Attach starts the controller subsystem, adds a device and opens it, and the setters then hand
 * values to SDL, which takes them in on Update. Detach unplugs the device, and the destructor also
 * gives back the subsystem.
 */
#include "platform/null/fake_controller.h"

#include <SDL.h>

namespace nimbrel {

// Our pad indices are SDL's, so they pass straight through.
static_assert(int{VirtualJoystick::PadDpadRight} == int{SDL_CONTROLLER_BUTTON_DPAD_RIGHT} &&
              int{VirtualJoystick::PadPaddle2} == int{SDL_CONTROLLER_BUTTON_PADDLE2} &&
              int{VirtualJoystick::PadButtonCount} == int{SDL_CONTROLLER_BUTTON_MAX});
static_assert(int{VirtualJoystick::PadTriggerRight} == int{SDL_CONTROLLER_AXIS_TRIGGERRIGHT} &&
              int{VirtualJoystick::PadAxisCount} == int{SDL_CONTROLLER_AXIS_MAX});

std::unique_ptr<VirtualJoystick> VirtualJoystick::Attach(bool gamepad) {
  // SDL counts subsystem starts, so this one is paired with exactly one quit: on the failure path
  // below or in the destructor.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return nullptr;
  int index = gamepad ? SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, PadAxisCount, PadButtonCount, 0)
                      : SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 16, 1);
  SDL_Joystick* joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
  if (joystick == nullptr) {
    // The device may exist although opening it failed; without this it would stay plugged in with
    // no owner.
    if (index >= 0) SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    return nullptr;
  }
  std::unique_ptr<VirtualJoystick> v(new VirtualJoystick);
  v->joystick_ = joystick;
  v->instance_ = SDL_JoystickInstanceID(joystick);
  return v;
}

VirtualJoystick::~VirtualJoystick() {
  // Must come before the quit, as closing the joystick needs the subsystem running.
  Detach();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void VirtualJoystick::SetButton(int index, bool down) {
  if (joystick_) SDL_JoystickSetVirtualButton(static_cast<SDL_Joystick*>(joystick_), index, down ? 1 : 0);
}

void VirtualJoystick::SetAxis(int index, int16_t value) {
  if (joystick_) SDL_JoystickSetVirtualAxis(static_cast<SDL_Joystick*>(joystick_), index, value);
}

void VirtualJoystick::SetHat(bool up, bool down, bool left, bool right) {
  // Directions combine as bits: up (1) with right (2) gives 3, SDL's up-right diagonal.
  Uint8 hat = (up ? SDL_HAT_UP : 0) | (down ? SDL_HAT_DOWN : 0) | (left ? SDL_HAT_LEFT : 0) |
              (right ? SDL_HAT_RIGHT : 0);
  if (joystick_) SDL_JoystickSetVirtualHat(static_cast<SDL_Joystick*>(joystick_), 0, hat);
}

void VirtualJoystick::Detach() {
  if (joystick_ == nullptr) return;
  // Device indices move as devices come and go; find ours by its instance.
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == instance_) {
      SDL_JoystickDetachVirtual(i);
      // Detaching shifts the device indices, so the loop must not go on.
      break;
    }
  }
  SDL_JoystickClose(static_cast<SDL_Joystick*>(joystick_));
  // Turns later setters and a second Detach, such as the destructor's, into no-ops.
  joystick_ = nullptr;
}

void VirtualJoystick::Update() { SDL_JoystickUpdate(); }

}  // namespace nimbrel
