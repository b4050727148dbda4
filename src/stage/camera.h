// The game camera: glides toward its targets, can be scripted by the phase
// machine (the orbiting opening and finale) and can shake in view space.
#pragma once

#include <cstdint>

#include "common/math.h"

namespace nimbrel {

enum CameraFlag : uint32_t {
  CameraScripted = 0x1,  // the phase machine drives the targets
  CameraShaking = 0x20,
};

struct Camera {
  uint32_t flags;
  Vec3 eye, eyeTarget;
  Vec3 at, atTarget;  // look-at point
  Vec3 up;
  float rate;         // glide rate
  float shakeX, shakeY;
  int32_t shakeDelay, shakeHold, shakeFade;
  int32_t shakeCount;  // frames the shake has run
};

extern Camera camera;

void CameraInit();
// The fixed side view; with immediate the camera jumps there at once.
void CameraReset(bool immediate);
// A new shake replaces a running one.
void CameraShake(float ampX, float ampY, int32_t delay, int32_t hold, int32_t fade);
// First thing of every game update, also while paused.
void CameraUpdate();

}  // namespace nimbrel
