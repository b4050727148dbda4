// The Controller interface on SDL: the first attached game controller.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace nimbrel {

// A pad with a known layout reads as buttons A, B, X, Y, left and right shoulder,
// back, start, the two stick clicks, the two triggers, guide, and three extra
// buttons; its D-pad also counts as the stick. Any other joystick reads its own
// first 16 buttons, first two axes and first hat. A pad plugged in later is
// picked up by the next Open or as soon as SDL lists it; one pulled out reads as
// absent. SDL's joystick state advances when the window pumps events.
std::unique_ptr<Controller> CreateSdlController();

}  // namespace nimbrel
