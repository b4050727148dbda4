// The Controller interface on SDL: every attached game controller, merged.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace nimbrel {

// A pad with a known layout reads as buttons A, B, X, Y, left and right shoulder,
// back, start, the two stick clicks, the two triggers, guide, and three extra
// buttons; its D-pad also counts as the stick. Every such pad is read, merged:
// a button is down when it is down on any pad, each axis follows the pad that
// pushes it furthest. Joysticks SDL knows no layout for are read (their own
// first 16 buttons, first two axes and first hat) only while no such pad is
// attached. A device plugged in or pulled out is taken in as soon as SDL lists
// the change; with none left, the controller reads as absent. SDL's joystick
// state advances when the window pumps events.
std::unique_ptr<Controller> CreateSdlController();

}  // namespace nimbrel
