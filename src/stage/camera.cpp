#include "stage/camera.h"

#include <cstring>

#include "effects/scene_link.h"
#include "input/input.h"
#include "render/device.h"

namespace nimbrel {

Camera camera;

void CameraInit() {
  std::memset(&camera, 0, sizeof(camera));
  CameraReset(true);
  Vec3Set(&camera.up, 0, 1, 0);
  camera.rate = 0.08f;
}

void CameraReset(bool immediate) {
  // The fixed side view: a little left of centre, looking along +z.
  Vec3Set(&camera.eyeTarget, -0.01f, 4.5f, -12.5f);
  Vec3Set(&camera.atTarget, -0.01f, 3.5f, 0);
  if (immediate) {
    camera.eye = camera.eyeTarget;
    camera.at = camera.atTarget;
  }
}

void CameraShake(float ampX, float ampY, int32_t delay, int32_t hold, int32_t fade) {
  camera.flags |= CameraShaking;
  camera.shakeX = ampX;
  camera.shakeY = ampY;
  camera.shakeDelay = delay;
  camera.shakeHold = hold;
  camera.shakeFade = fade;
  camera.shakeCount = 0;
}

void CameraUpdate() {
  if (!(camera.flags & CameraScripted)) CameraReset(false);
  Vec3ApproachBy(&camera.eye, &camera.eye, &camera.eyeTarget, camera.rate);
  Vec3ApproachBy(&camera.at, &camera.at, &camera.atTarget, camera.rate);

  Vec3 offset{0, 0, 0};
  if (camera.flags & CameraShaking) {
    camera.shakeDelay -= 1;
    // The pads shake with the picture, from its first moving frame.
    if (camera.shakeDelay == -1) {
      RumbleForShake(camera.shakeX > camera.shakeY ? camera.shakeX : camera.shakeY,
                     camera.shakeHold + camera.shakeFade);
    }
    if (camera.shakeDelay < 0) {
      int32_t c = camera.shakeCount;
      float s = 1;
      if (c > camera.shakeHold && camera.shakeFade != 0) {
        s = 1 - static_cast<float>(c - camera.shakeHold) / static_cast<float>(camera.shakeFade);
      }
      Vec3 local{SinDeg(static_cast<float>(77 * c)) * camera.shakeX * s,
                 SinDeg(static_cast<float>(69 * c)) * camera.shakeY * s, 0};
      // The shake is a sideways move in view space, so the picture moves across the
      // screen whatever way the camera looks.
      Matrix inverseView = GetInverseView();
      Vec3TransformNormal(&offset, &inverseView, &local);
      // The count stands still while paused, so the picture holds its place.
      if (!GamePaused()) camera.shakeCount += 1;
      if (camera.shakeCount > camera.shakeHold + camera.shakeFade) camera.flags &= ~CameraShaking;
    }
  }
  Vec3 eye, at;
  Vec3Add(&eye, &camera.eye, &offset);
  Vec3Add(&at, &camera.at, &offset);
  SetViewCamera(eye, at, camera.up, 0);
}

}  // namespace nimbrel
