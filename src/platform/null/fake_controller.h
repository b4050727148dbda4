// Controller doubles for tests: a fake that reports what the test sets, and an
// SDL virtual joystick that drives the real SDL backend without hardware.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/platform.h"

namespace nimbrel {

class FakeController : public Controller {
 public:
  bool Open() override {
    ++openCalls;
    return attached;
  }
  bool Read(ControllerState& out) override {
    if (!attached) return false;
    out = state;
    return true;
  }
  PadLayout LastLayout() override { return layout; }
  void Rumble(float strength, uint32_t ms) override {
    rumbleStrength = strength;
    rumbleMs = ms;
    ++rumbleCalls;
  }

  bool attached = false;
  ControllerState state;
  PadLayout layout = PadLayout::Generic;
  int openCalls = 0;
  float rumbleStrength = 0;
  uint32_t rumbleMs = 0;
  int rumbleCalls = 0;
};

class VirtualJoystick {
 public:
  // Buttons and axes of a pad with the standard layout, in SDL's order.
  enum PadButton {
    PadA, PadB, PadX, PadY, PadBack, PadGuide, PadStart, PadLeftStick, PadRightStick,
    PadLeftShoulder, PadRightShoulder, PadDpadUp, PadDpadDown, PadDpadLeft, PadDpadRight,
    PadMisc1, PadPaddle1, PadPaddle2, PadButtonCount = 21,
  };
  enum PadAxis { PadLeftX, PadLeftY, PadRightX, PadRightY, PadTriggerLeft, PadTriggerRight, PadAxisCount };

  // A pad with the standard layout, or (gamepad false) a plain joystick with two
  // axes, 16 buttons and a hat. Null when SDL cannot make one.
  static std::unique_ptr<VirtualJoystick> Attach(bool gamepad);
  ~VirtualJoystick();

  void SetButton(int index, bool down);
  void SetAxis(int index, int16_t value);
  void SetHat(bool up, bool down, bool left, bool right);
  void Detach();
  // Lets SDL take in the values set (in the game, the window's event pump does this).
  static void Update();

 private:
  VirtualJoystick() = default;
  void* joystick_ = nullptr;
  int32_t instance_ = -1;
};

}  // namespace nimbrel
