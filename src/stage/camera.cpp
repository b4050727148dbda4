#include "stage/camera.h"

namespace nimbrel {

Camera camera;

void CameraInit() {}
void CameraReset(bool) {}
void CameraShake(float, float, int32_t, int32_t, int32_t) {}
void CameraUpdate() {}

}  // namespace nimbrel
