// Stands in for the OpenGL device in the browser build until the device runs on
// WebGL 2: the game runs whole, keeping the device state, and draws nothing.
#include <memory>
#include <string>

#include "platform/gl/gl_device.h"
#include "platform/null/recording_device.h"

namespace nimbrel {

std::unique_ptr<gfx::Device> CreateGLDevice(SDL_Window*, std::string*) {
  auto device = std::make_unique<RecordingDevice>();
  device->SetLogging(false);
  return device;
}

void LimitSoftwareRasteriserThreads() {}

}  // namespace nimbrel
